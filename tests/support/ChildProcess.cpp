/*
 * Starts programs by fork and exec with their output on a pipe, gathers what they write and
 * reports how they ended. Spawn does the starting for RunChild, which reads to the end of the
 * output and then reaps the child, and for BackgroundProcess, which keeps the pipe for reading
 * line by line and ends the program in its destructor. WaitReadable holds both to a deadline fixed
 * once before their reading loop. RunForked runs a function in a copy of the test process instead
 * of a program.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

extern char** environ;

namespace vt::test {

namespace {

std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extraEnv) {
    std::vector<std::string> merged;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        // The name keeps its '=' so that only whole names match: an extra "PATH=/x" replaces
        // "PATH=/bin" but leaves "PATHS=1" alone.
        const std::string name = variable.substr(0, variable.find('=') + 1);
        bool replaced = false;
        for (const auto& extra : extraEnv) replaced = replaced || extra.compare(0, name.size(), name) == 0;
        if (!replaced) merged.push_back(variable);
    }
    merged.insert(merged.end(), extraEnv.begin(), extraEnv.end());
    return merged;
}

// Builds the null-terminated array execve expects. The pointers lead into `texts`, which must stay
// alive and unchanged while they are used.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Starts `argv` with its stdout (and stderr when asked) on a new pipe; returns the pid, or -1
// with errno set.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, bool withStderr,
            UniqueFd& readEnd) {
    int ends[2];
    // Close-on-exec keeps the pipe ends out of programs other threads start; dup2 clears the flag
    // on its copies, so the child's stdout survives the exec.
    if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
    // All strings and arrays are ready before the fork, since allocating memory is not
    // async-signal-safe. execve searches no PATH, so argv[0] must be a path.
    std::vector<std::string> args = argv;
    std::vector<std::string> env = MergedEnvironment(extraEnv);
    std::vector<char*> argPointers = Pointers(args);
    std::vector<char*> envPointers = Pointers(env);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec: the test runs threads.
        ::dup2(ends[1], STDOUT_FILENO);
        if (withStderr) ::dup2(ends[1], STDERR_FILENO);
        ::execve(argPointers[0], argPointers.data(), envPointers.data());
        ::_exit(127);
    }
    if (pid < 0) {
        // close may overwrite errno, and the caller reports the reason the fork failed.
        const int error = errno;
        ::close(ends[0]);
        ::close(ends[1]);
        errno = error;
        return -1;
    }
    ::close(ends[1]);
    readEnd = UniqueFd(ends[0]);
    return pid;
}

// Waits until `wait` can be read (or has reached its end); false when the deadline passed first.
bool WaitReadable(pollfd& wait, std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The end of the output also counts as readable: poll reports the hang-up, and the read that
    // follows returns 0.
    return left.count() > 0 && ::poll(&wait, 1, static_cast<int>(left.count())) > 0;
}

}  // namespace

ChildResult RunChild(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
                     int deadlineSeconds) {
    ChildResult result;
    UniqueFd output;
    const pid_t pid = Spawn(argv, extraEnv, true, output);
    if (pid < 0) return result;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(deadlineSeconds);
    for (;;) {
        pollfd wait{output.get(), POLLIN, 0};
        if (!WaitReadable(wait, deadline)) {
            result.timedOut = true;
            ::kill(pid, SIGKILL);
            break;
        }
        char chunk[4096];
        const ssize_t got = ::read(output.get(), chunk, sizeof chunk);
        if (got <= 0) break;
        result.output.append(chunk, static_cast<std::size_t>(got));
    }

    int status = 0;
    ::waitpid(pid, &status, 0);
    // An exit with 3 gives exited, exitCode 3 and signal 0; a death by SIGKILL gives exitCode -1
    // and signal 9.
    result.exited = WIFEXITED(status);
    result.exitCode = result.exited ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
}

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv) {
    m_pid = Spawn(argv, {}, false, m_stdout);
    if (m_pid < 0) m_startFailure = std::strerror(errno);
}

BackgroundProcess::~BackgroundProcess() {
    // Without this check a failed start would call kill with pid -1, which signals every process
    // the user may signal.
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
}

std::string BackgroundProcess::ReadLine(int deadlineSeconds) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(deadlineSeconds);
    while (m_stdout.valid()) {
        pollfd wait{m_stdout.get(), POLLIN, 0};
        if (!WaitReadable(wait, deadline)) return {};
        char c;
        // Reads single bytes so that nothing after the newline is consumed: the next call
        // continues with the next line. Text cut off by the end of output is dropped.
        if (::read(m_stdout.get(), &c, 1) != 1) return {};
        if (c == '\n') return line;
        line += c;
    }
    return {};
}

int RunForked(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::_exit(body());
    }
    int wait = 0;
    // A signal handler may interrupt the wait, which is then repeated. The raw status is returned:
    // a body returning 3 gives 768, to be decoded with WEXITSTATUS.
    while (::waitpid(child, &wait, 0) < 0 && errno == EINTR) {
    }
    return wait;
}

int CountOccurrences(const std::string& text, const std::string& needle) {
    int count = 0;
    // Goes on after each match, so overlapping ones are not counted: "aa" occurs twice in "aaaa".
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
        ++count;
    return count;
}

}  // namespace vt::test
