/*
 * Makes FIFOs and socket files for tests and runs a watchdog thread that releases readers stuck on
 * a FIFO. The thread sleeps on a condition variable until Stop sets the shared flag or the
 * deadline passes; after the deadline it opens the FIFOs again and again until stopped.
 */
#include "tests/support/FifoWatchdog.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "base/UniqueFd.h"

namespace vt::test {

bool MakeFifo(const std::filesystem::path& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

bool MakeSocketFile(const std::filesystem::path& path) {
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // Leaves room for the terminating zero that strcpy adds.
    if (path.string().size() >= sizeof address.sun_path) return false;
    std::strcpy(address.sun_path, path.c_str());
    const UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    return fd.valid() && ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

FifoWatchdog::FifoWatchdog(std::vector<std::filesystem::path> fifos, int deadlineSeconds)
    : fifos_(std::move(fifos)), thread_([this, deadlineSeconds] { Watch(deadlineSeconds); }) {}

FifoWatchdog::~FifoWatchdog() { (void)Stop(); }

bool FifoWatchdog::Stop() {
    {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    // Read without the lock because the thread has been joined by now; a second call skips the
    // join and returns the same answer.
    return fired_;
}

void FifoWatchdog::Watch(int deadlineSeconds) {
    std::unique_lock lock(mutex_);
    if (wake_.wait_for(lock, std::chrono::seconds(deadlineSeconds), [this] { return stopped_; })) return;
    fired_ = true;
    // A reader may open again after the first release: keep releasing until the work ends.
    while (!stopped_) {
        for (const auto& fifo : fifos_) {
            // With O_NONBLOCK the open fails at once when no reader is there, instead of blocking
            // the watchdog too. The writer closes at the end of each pass, which gives a released
            // reader its end of file.
            const UniqueFd writer(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
        }
        wake_.wait_for(lock, std::chrono::milliseconds(50), [this] { return stopped_; });
    }
}

}  // namespace vt::test
