#include "crash/catchhelper/ReporterProcess.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace vt::catchhelper {

namespace {

[[noreturn]] void RunReporter(int readFd, CDumpCatchObserverBase& observer) {
    ::prctl(PR_SET_NAME, "vt-crashreport");
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(readFd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(readFd);
    if (!text.empty()) observer.OnDumpCatch(text);
    std::fflush(nullptr);
    // The reporter is a copy of the program: leave its exit handlers and destructors to the program.
    ::_exit(0);
}

}  // namespace

int StartReporterProcess(CDumpCatchObserverBase& observer) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
    // Unwritten stdio output would otherwise be written twice, once by each process.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return -1;
    }
    if (pid == 0) {
        ::close(ends[1]);
        RunReporter(ends[0], observer);
    }
    ::close(ends[0]);
    return ends[1];
}

}  // namespace vt::catchhelper
