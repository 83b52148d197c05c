#pragma once
// Computes the peak summary of ranges copied in the kernel: a helper thread reads each range
// back while the writer's copy runs, so a copy costs little more than the copy itself.
//
// Threads: Queue and Wait are called by the writer's thread only; the helper thread owns
// its buffer and its builder until Wait has joined it.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "base/UniqueFd.h"
#include "engine/PeakSummary.h"

namespace vt {

class PeakScanner {
public:
    PeakScanner() = default;
    PeakScanner(const PeakScanner&) = delete;
    PeakScanner& operator=(const PeakScanner&) = delete;
    ~PeakScanner() { Stop(); }

    // Starts over for a file of `channels` channels; drops any queued work, and the range being
    // read ends at its next chunk (an abandoned file's summary is not needed).
    void Reset(int channels);
    // Queues the samples [offset, offset + count) of `fd`, which land at `outOffset` of the
    // file being written. The descriptor is duplicated. False when it cannot be.
    bool Queue(int fd, std::int64_t offset, std::int64_t count, std::int64_t outOffset);
    // Waits for every queued range and folds their peaks into `summary`; false when a range
    // could not be read.
    bool Wait(PeakSummaryBuilder& summary);

private:
    struct Job {
        UniqueFd fd;
        std::int64_t offset = 0;
        std::int64_t count = 0;
        std::int64_t outOffset = 0;
    };
    void Run();
    void Stop();

    int channels_ = 1;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool closing_ = false;
    std::atomic<bool> dropping_{false};  // Reset: end the range being read
    bool readFailed_ = false;
    PeakSummaryBuilder scanned_;
    std::thread thread_;
};

}  // namespace vt
