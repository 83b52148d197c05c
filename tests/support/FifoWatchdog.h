#pragma once
// A guard for tests of code that must never wait on a FIFO: when the guarded work has not
// finished after the deadline, it opens each FIFO for writing, which lets a reader blocked in
// its open go on (and see an empty file), so the test ends and reports instead of hanging.

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace vt::test {

// Makes a FIFO at `path`; false when the system refuses.
bool MakeFifo(const std::filesystem::path& path);

// Makes a listening Unix socket's file at `path`; the socket is closed at once, the file stays.
bool MakeSocketFile(const std::filesystem::path& path);

class FifoWatchdog {
public:
    explicit FifoWatchdog(std::vector<std::filesystem::path> fifos, int deadlineSeconds = 30);
    ~FifoWatchdog();
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;

    // Ends the watch; true when something had to be released, i.e. the work waited on a FIFO.
    bool Stop();

private:
    void Watch(int deadlineSeconds);

    std::vector<std::filesystem::path> fifos_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopped_ = false;
    bool fired_ = false;
    std::thread thread_;
};

}  // namespace vt::test
