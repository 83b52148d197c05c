#include "crash/catchhelper/CrashHandler.h"

#include <execinfo.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>

#include "crash/catchhelper/CrashText.h"
#include "base/BuildConfig.h"

namespace vt::catchhelper {

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kMaxFrames = 64;
constexpr std::size_t kMinAltStackBytes = 64 * 1024;

int g_reportFd = -1;
// The thread writing the report; 0 while no thread has crashed.
std::atomic<pid_t> g_crashingThread{0};
static_assert(std::atomic<pid_t>::is_always_lock_free);

[[noreturn]] void EndWithSignal(int signal) {
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

bool HasFaultAddress(int signal) { return signal != SIGABRT; }

void WriteReport(int signal, const siginfo_t* info) {
    CrashText text;
    text.Append("Vellumtone ")
        .Append(build_config::kVersion)
        .Append(" (")
        .Append(build_config::kReportVersion)
        .Append(") crashed\n")
        .Append("signal: ")
        .AppendDecimal(signal)
        .Append(" ")
        .Append(SignalName(signal))
        .Append("\ncode: ")
        .AppendDecimal(info ? info->si_code : 0);
    if (info && HasFaultAddress(signal))
        text.Append("\naddress: ").AppendHex(reinterpret_cast<std::uintptr_t>(info->si_addr));
    text.Append("\nprocess: ")
        .AppendDecimal(::getpid())
        .Append("\nthread: ")
        .AppendDecimal(::gettid())
        .Append("\nbacktrace:\n");

    void* frames[kMaxFrames];
    const int frameCount = ::backtrace(frames, kMaxFrames);

    for (const int fd : {g_reportFd, STDERR_FILENO}) {
        if (fd < 0) continue;
        WriteAll(fd, text.data(), text.size());
        ::backtrace_symbols_fd(frames, frameCount, fd);
    }
}

void OnFatalSignal(int signal, siginfo_t* info, void*) {
    const pid_t self = ::gettid();
    pid_t none = 0;
    if (!g_crashingThread.compare_exchange_strong(none, self)) {
        // A fault while reporting ends the process at once; any other thread that crashes
        // meanwhile waits for the first report to end the process.
        if (none == self) EndWithSignal(signal);
        for (;;) ::pause();
    }

    // A reporter that is gone must not turn the report into a SIGPIPE.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);

    WriteReport(signal, info);
    if (g_reportFd >= 0) ::close(g_reportFd);  // the reporter sees the end of the text
    g_reportFd = -1;
    EndWithSignal(signal);
}

bool InstallAltStack() {
    const long suggested = ::sysconf(_SC_SIGSTKSZ);
    std::size_t bytes = kMinAltStackBytes;
    if (suggested > 0) bytes = std::max(bytes, static_cast<std::size_t>(suggested) * 4);
    void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return false;
    stack_t stack = {};
    stack.ss_sp = memory;
    stack.ss_size = bytes;
    if (::sigaltstack(&stack, nullptr) != 0) {
        ::munmap(memory, bytes);
        return false;
    }
    return true;
}

}  // namespace

bool InstallCrashHandler(int reportFd) {
    // backtrace() loads libgcc on its first call, which allocates: do it now, not in the handler.
    void* warmUp[2];
    ::backtrace(warmUp, 2);

    if (!InstallAltStack()) return false;
    g_reportFd = reportFd;

    struct sigaction action = {};
    action.sa_sigaction = &OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signal : kFatalSignals) sigaddset(&action.sa_mask, signal);
    for (const int signal : kFatalSignals) {
        if (::sigaction(signal, &action, nullptr) != 0) {
            g_reportFd = -1;  // the caller keeps the pipe; a handler already set writes to stderr only
            return false;
        }
    }
    return true;
}

}  // namespace vt::catchhelper
