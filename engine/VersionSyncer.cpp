#include "engine/VersionSyncer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/FileHelpers.h"
#include "base/UniqueFd.h"
#include "engine/PeakSummary.h"

namespace vt {

namespace {
// A version is flushed this much at a time: the journal's own sync, which the editing thread
// waits for, then waits behind at most this much of it.
constexpr std::int64_t kFlushChunkBytes = 4 << 20;
}  // namespace

VersionSyncer::VersionSyncer(SessionJournal& journal)
    : journal_(journal), thread_([this](std::stop_token stop) { Run(stop); }) {}

VersionSyncer::~VersionSyncer() {
    thread_.request_stop();
    if (thread_.joinable()) thread_.join();
}

void VersionSyncer::Add(int n, std::uint64_t serial, std::filesystem::path pcmPath) {
    {
        const std::lock_guard lock(mutex_);
        pending_.push_back({n, serial, std::move(pcmPath), {}});
    }
    wake_.notify_one();
}

void VersionSyncer::AddClipboard(std::filesystem::path path, FileMark mark) {
    {
        const std::lock_guard lock(mutex_);
        pending_.push_back({-1, 0, std::move(path), mark});
    }
    wake_.notify_one();
}

void VersionSyncer::SyncJournal() {
    {
        const std::lock_guard lock(mutex_);
        journalToSync_ = true;
    }
    wake_.notify_one();
}

void VersionSyncer::Clear() {
    std::unique_lock lock(mutex_);
    pending_.clear();
    journalToSync_ = false;
    idle_.wait(lock, [this] { return !flushing_; });
}

void VersionSyncer::WaitUntilIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !flushing_ && pending_.empty() && !journalToSync_; });
}

void VersionSyncer::Run(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        if (!wake_.wait(lock, stop, [this] { return journalToSync_ || !pending_.empty(); })) break;
        if (journalToSync_) {
            journalToSync_ = false;
            flushing_ = true;
            lock.unlock();
            // One that cannot be flushed is flushed with the next rewrite or durable mark.
            (void)journal_.SyncToDisk();
            lock.lock();
            flushing_ = false;
            if (pending_.empty() && !journalToSync_) idle_.notify_all();
            continue;
        }
        const Pending next = std::move(pending_.front());
        pending_.pop_front();
        flushing_ = true;
        lock.unlock();
        if (Flush(next, stop)) {
            if (next.n < 0) journal_.MarkClipboardDurable(next.clipboard);
            else journal_.MarkDurable(next.n, next.serial);
        }
        lock.lock();
        flushing_ = false;
        if (pending_.empty() && !journalToSync_) idle_.notify_all();
    }
    flushing_ = false;
    idle_.notify_all();
}

// The names need no flush here: the journal's flush (with its folder's) that followed the
// record naming the file was queued ahead of it, and a journal flush always goes first.
bool VersionSyncer::Flush(const Pending& next, const std::stop_token& stop) {
    if (next.n < 0) {
        // Only the very file the journal named: a clipboard replaced since is another's to flush.
        const UniqueFd file(::open(next.pcmPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        return file.valid() && ::fstat(file.get(), &st) == 0 && st.st_size == next.clipboard.bytes &&
               static_cast<std::uint64_t>(st.st_ino) == next.clipboard.inode && ::fdatasync(file.get()) == 0;
    }
    // A version replaced or deleted meanwhile fails to open or is another commit's file:
    // either way the journal's serial check keeps the wrong one from being marked.
    // A version without its summary is whole (the track rebuilds the summary).
    const std::filesystem::path peaks = PeakPathFor(next.pcmPath);
    return SyncFileDataInChunks(next.pcmPath, kFlushChunkBytes, [&] { return !stop.stop_requested(); }) &&
           (GetFileSize64(peaks) < 0 || SyncFileData(peaks));
}

}  // namespace vt
