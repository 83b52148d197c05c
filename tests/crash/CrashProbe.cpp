// crash_probe MODE: starts crash catching the way the editor does, says so on stdout, and
// then ends as MODE asks: "exit" normally, or with a real fault ("segv", "abort", "fpe",
// "ill", "bus", "overflow" for a stack overflow, "thread" for a fault on a worker thread,
// "threads" for four worker threads faulting at the same moment).

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "crash/CatchHelperDll.h"
#include "crash/CrashCatchStartup.h"
#include "crash/DumpCatchUpload.h"
#include "crash/MessageSink.h"

namespace {

volatile int g_zero = 0;
volatile int g_one = 1;

int Recurse(int depth) {
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    if (depth < 0) return 0;  // never: keeps the compiler from seeing an endless recursion
    return Recurse(depth + 1) + frame[0];
}

void Fault(const char* mode) {
    if (std::strcmp(mode, "segv") == 0) {
        *static_cast<volatile int*>(nullptr) = 1;
    } else if (std::strcmp(mode, "abort") == 0) {
        std::abort();
    } else if (std::strcmp(mode, "fpe") == 0) {
        volatile int quotient = g_one / g_zero;
        (void)quotient;
    } else if (std::strcmp(mode, "ill") == 0) {
        __builtin_trap();
    } else if (std::strcmp(mode, "bus") == 0) {
        // A mapping past the end of an empty file.
        const int fd = ::memfd_create("probe", 0);
        auto* page = static_cast<volatile char*>(::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0));
        (void)page[0];
    } else if (std::strcmp(mode, "overflow") == 0) {
        Recurse(1);
    } else if (std::strcmp(mode, "thread") == 0 || std::strcmp(mode, "threads") == 0) {
        const int count = std::strcmp(mode, "thread") == 0 ? 1 : 4;
        std::atomic<int> ready{0};
        std::vector<std::thread> workers;
        for (int i = 0; i < count; ++i) {
            workers.emplace_back([&] {
                ready.fetch_add(1);
                while (ready.load() < count) {
                }
                *static_cast<volatile int*>(nullptr) = 1;
            });
        }
        for (auto& worker : workers) worker.join();
    }
}

}  // namespace

int main(int argc, char** argv) {
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);

    vt::StderrMessageSink sink;
    vt::CCatchHelperDll helper(sink);
    vt::CBLLDumpCatchUpload observer(sink);
    const bool active = vt::StartCrashCatching(helper, observer);
    std::printf("probe: crash catching %s\n", active ? "on" : "off");
    std::fflush(stdout);

    if (argc > 1) Fault(argv[1]);
    std::printf("probe: done\n");
    return 0;
}
