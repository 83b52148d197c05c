#pragma once
// Runs programs for the tests with extra environment variables and collects what they write.

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "base/UniqueFd.h"

namespace vt::test {

struct ChildResult {
    bool exited = false;   // ended through exit()
    int exitCode = -1;
    int signal = 0;        // the signal that ended it, when it did not exit
    bool timedOut = false; // output still open after the deadline; the child was killed
    std::string output;    // stdout and stderr together
};

// Runs `argv` with `extraEnv` ("NAME=value", replacing variables of the same name) and
// collects stdout and stderr until every process holding them has closed them, so processes
// the child started and left behind are waited for too.
ChildResult RunChild(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
                     int deadlineSeconds = 120);

// A program running in the background for the length of a test; killed when destroyed.
class BackgroundProcess {
public:
    BackgroundProcess(const std::vector<std::string>& argv);
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    // The first line the program writes to stdout, without its end; "" when it wrote none in time.
    std::string ReadLine(int deadlineSeconds = 30);
    // Why no process could be started (the pipe or the fork failed); "" when one was.
    const std::string& startFailure() const { return m_startFailure; }

private:
    pid_t m_pid = -1;
    std::string m_startFailure;
    UniqueFd m_stdout;
};

// Runs `body` in a forked copy of this process, without core dumps, and returns its wait
// status: the exit code `body` returned, or the signal that ended it (a crash or a kill the
// body brought about on purpose). -1 when no process could be forked.
int RunForked(const std::function<int()>& body);

// Counts the places where `needle` occurs in `text`.
int CountOccurrences(const std::string& text, const std::string& needle);

}  // namespace vt::test
