/*
 * Reads queued sample ranges back on one helper thread and folds them into a builder of its own.
 * The first Queue after a Reset starts the thread, jobs run in queue order, and Wait joins it,
 * merges the peaks into the caller's summary and resets for the next file. The mutex guards the
 * queue; the builder needs no lock because the writer's thread touches it only after the join.
 */
#include "engine/PeakScanner.h"

#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "engine/SampleChunks.h"

namespace vt {

namespace {

// Small enough to stay in the processor's cache between the read and the scan.
constexpr std::size_t kScanBufferSamples = 262'144;

}  // namespace

void PeakScanner::Reset(int channels) {
    {
        std::lock_guard lock(mutex_);
        jobs_.clear();  // nobody waits for them
    }
    // Set before Stop, whose join would otherwise last until the current range is read to its end,
    // and cleared only after it, so the running scan cannot miss it.
    dropping_.store(true);
    Stop();
    dropping_.store(false);
    channels_ = channels;
    closing_ = false;
    readFailed_ = false;
    scanned_.Reset(channels);
}

bool PeakScanner::Queue(int fd, std::int64_t offset, std::int64_t count, std::int64_t outOffset) {
    if (count <= 0) return true;
    // The duplicate keeps the file readable even if the caller closes its own descriptor before
    // the helper gets to this job.
    UniqueFd copy(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (!copy.valid()) return false;
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(Job{std::move(copy), offset, count, outOffset});
    }
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    wake_.notify_one();
    return true;
}

bool PeakScanner::Wait(PeakSummaryBuilder& summary) {
    Stop();
    summary.Merge(scanned_);
    const bool ok = !readFailed_;
    // Comes last because it clears both the merged peaks and the failure flag, and lets the next
    // Queue start a new thread.
    Reset(channels_);
    return ok;
}

void PeakScanner::Stop() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void PeakScanner::Run() {
    std::vector<std::int16_t> buffer(kScanBufferSamples);
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return closing_ || !jobs_.empty(); });
            if (jobs_.empty()) return;  // closing, and everything queued is done
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        const Status read = ReadSampleSpan(job.fd.get(), {job.offset, job.offset + job.count}, buffer, {},
                                           [&](std::int16_t* samples, std::size_t count, std::int64_t index) {
                                               scanned_.Add(job.outOffset + index, samples, count);
                                               return !dropping_.load();
                                           });
        if (!read) {  // Wait reports it to the writer
            std::lock_guard lock(mutex_);
            readFailed_ = true;
        }
    }
}

}  // namespace vt
