#include "engine/PlaybackBuffers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "base/ErrorText.h"
#include "base/FileHelpers.h"
#include "base/RegularFile.h"

namespace vt {

Status PlaybackBuffers::Prepare(const std::filesystem::path& path, SampleSpan range, int channels,
                                std::optional<std::int64_t> from, bool loop) {
    const std::int64_t start = from.value_or(range.start);
    if (channels <= 0 || chunkSamples_ < channels || range.start < 0 || range.start % channels != 0 ||
        range.end < range.start || range.size() % channels != 0 || start < range.start || start > range.end ||
        start % channels != 0) {
        return Status::Fail(ErrorKind::InvalidArgument, "invalid play range");
    }
    for (Half& half : halves_) {
        if (!half.samples) half.samples.reset(new (std::nothrow) std::int16_t[static_cast<std::size_t>(chunkSamples_)]);
        if (!half.samples) return Status::Fail(ErrorKind::OutOfMemory, "out of memory for the playback buffers");
        half.frames.store(kLoading, std::memory_order_relaxed);
        half.seek.store(0, std::memory_order_relaxed);
        half.last.store(false, std::memory_order_relaxed);
    }
    struct stat info {};
    if (Status failed = OpenRegularFile(path, file_, 0, &info); !failed) return failed;
    path_ = path;
    channels_ = channels;
    range_ = range;
    from_ = start;
    fileEnd_ = info.st_size / 2 - info.st_size / 2 % channels;
    // With seven channels the chunk is not a whole number of frames; later chunks must stay aligned.
    chunkFrames_ = chunkSamples_ / channels;
    // Small enough to be read at once after a seek, long enough to outlast the next chunk's read.
    leadFrames_ = std::max<std::int64_t>(1, chunkFrames_ / 16);
    loopFrames_ = range.size() / channels;

    nextRead_ = start;
    passEnd_ = range.end;
    loadNext_ = 0;
    stopped_ = false;
    loaderSeek_ = 0;
    seekPending_ = false;
    active_ = 0;
    readFrame_ = 0;
    entered_ = false;
    seamFrame_ = 0;
    finished_ = false;
    acceptedSeek_ = 0;
    playingSeek_ = 0;
    anchorCount_ = 0;
    loop_.store(loop, std::memory_order_relaxed);
    seekTarget_.store(0, std::memory_order_relaxed);
    seekRequested_.store(0, std::memory_order_relaxed);
    seekAccepted_.store(0, std::memory_order_relaxed);
    anchorsClaimed_.store(0, std::memory_order_relaxed);
    anchorsPublished_.store(0, std::memory_order_relaxed);
    delivered_.store(0, std::memory_order_relaxed);
    underruns_.store(0, std::memory_order_relaxed);

    if (range.empty()) {
        // Nothing to play: half 0 holds no frames and ends the sound.
        Half& half = halves_[0];
        half.start.store(start, std::memory_order_relaxed);
        half.seam.store(start, std::memory_order_relaxed);
        half.last.store(true, std::memory_order_relaxed);
        half.frames.store(0, std::memory_order_release);
        stopped_ = true;
        file_.reset();
        return Status::Ok();
    }
    // Only the first chunk: the playback thread loads the second while the first plays, which
    // halves the wait before the sound starts.
    return LoadHalf(0, chunkFrames_);
}

Status PlaybackBuffers::LoadHalf(int index, std::int64_t maxFrames, bool lead) {
    Half& half = halves_[index];
    const std::int64_t channels = channels_;
    const std::int64_t want = maxFrames * channels;
    // With the loop off a half ends at the seam, and the next pass goes into the other half:
    // read ahead all the same, so the loop can still be turned on before the seam.
    const bool endAtSeam = !loop_.load(std::memory_order_relaxed);
    std::int16_t* const samples = half.samples.get();
    half.start.store(nextRead_, std::memory_order_relaxed);
    half.seam.store(passEnd_, std::memory_order_relaxed);
    half.seek.store(loaderSeek_, std::memory_order_relaxed);
    half.lead.store(lead, std::memory_order_relaxed);

    Status status;
    std::int64_t filled = 0;
    std::int64_t wholePassAt = -1;  // where this half already holds a whole pass of the range
    while (filled < want) {
        if (nextRead_ >= passEnd_) {
            if (endAtSeam && filled > 0) break;
            nextRead_ = range_.start;
            passEnd_ = range_.end;
        }
        const std::int64_t n = std::min(want - filled, passEnd_ - nextRead_);
        if (wholePassAt >= 0 && nextRead_ == range_.start) {
            // A short range: its further passes come from memory, not one read each.
            std::memcpy(samples + filled, samples + wholePassAt, static_cast<std::size_t>(n) * sizeof(std::int16_t));
        } else {
            const std::int64_t bytes = n * 2;
            std::int64_t got = -1;
            if (::lseek(file_.get(), nextRead_ * 2, SEEK_SET) >= 0) {
                got = ReadFully(file_.get(), samples + filled, static_cast<std::size_t>(bytes));
            }
            if (got != bytes) {
                const int readError = got < 0 ? errno : 0;
                const std::int64_t gotSamples = got > 0 ? got / 2 / channels * channels : 0;
                filled += gotSamples;
                nextRead_ += gotSamples;
                status = Status::Fail(ErrorKind::ReadFailed,
                                      CannotMessage("play", path_, readError ? ErrnoText(readError) : "the file ended early"));
                break;
            }
            if (nextRead_ == range_.start && n == range_.size()) wholePassAt = filled;
        }
        filled += n;
        nextRead_ += n;
    }
    if (!status) stopped_ = true;
    half.last.store(!status.ok(), std::memory_order_relaxed);
    half.frames.store(filled / channels, std::memory_order_release);  // hands the half to the callback
    loadNext_ = index ^ 1;
    return status;
}

void PlaybackBuffers::Seek(std::int64_t offset) {
    if (range_.empty()) return;
    const std::int64_t last = std::max(fileEnd_, range_.end);
    const std::int64_t target = std::clamp(offset - offset % channels_, std::int64_t{0}, last);
    seekTarget_.store(target, std::memory_order_relaxed);
    seekRequested_.fetch_add(1, std::memory_order_release);
    Wake();
}

Status PlaybackBuffers::RefillBuffer() {
    Status result;
    const std::uint64_t requested = seekRequested_.load(std::memory_order_acquire);
    if (requested != loaderSeek_) {
        loaderSeek_ = requested;
        seekTo_ = seekTarget_.load(std::memory_order_relaxed);
        seekPending_ = true;
    }
    if (seekPending_) {
        // Nothing is loaded for the old place any more; the lead of the new one waits until the
        // callback has given back what it held of the old, which frees a half.
        if (seekAccepted_.load(std::memory_order_acquire) != loaderSeek_) return result;
        int free = -1;
        for (const int index : {0, 1}) {
            if (halves_[index].frames.load(std::memory_order_acquire) == kLoading) {
                free = index;
                break;
            }
        }
        if (free < 0) return result;
        nextRead_ = seekTo_;
        passEnd_ = seekTo_ < range_.end ? range_.end : std::max(seekTo_, fileEnd_);
        stopped_ = false;
        seekPending_ = false;
        result = LoadHalf(free, leadFrames_, /*lead=*/true);
    }
    while (!stopped_ && halves_[loadNext_].frames.load(std::memory_order_acquire) == kLoading) {
        Status loaded = LoadHalf(loadNext_, chunkFrames_);
        if (!loaded && result.ok()) result = std::move(loaded);
    }
    return result;
}

std::int64_t PlaybackBuffers::OffsetAfter(std::int64_t start, std::int64_t seam, std::int64_t samples) const noexcept {
    const std::int64_t at = start + samples;
    if (at <= seam || range_.empty()) return std::min(at, seam);
    const std::int64_t intoPasses = (at - seam) % range_.size();
    // The very moment of a seam shows the end of the pass, as the end of a playback does.
    return intoPasses == 0 ? range_.end : range_.start + intoPasses;
}

std::int64_t PlaybackBuffers::OffsetAt(std::int64_t delivered) const noexcept {
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::uint64_t published = anchorsPublished_.load();
        if (published == 0 || delivered <= 0) return from_;
        const std::uint64_t oldest = published > kAnchors ? published - kAnchors : 0;
        std::uint64_t n = published - 1;
        std::int64_t at = 0;
        std::int64_t start = 0;
        std::int64_t seam = 0;
        for (;; --n) {
            const Anchor& anchor = anchors_[n % kAnchors];
            at = anchor.delivered.load();
            start = anchor.start.load();
            seam = anchor.seam.load();
            // Strictly before: the place between the last sample of one half and the first of
            // a jump's half is still the old one's end.
            if (at < delivered || n == oldest) break;
        }
        // The callback took the slot for a newer anchor while it was read: look again.
        if (anchorsClaimed_.load() > n + kAnchors) continue;
        return OffsetAfter(start, seam, std::max<std::int64_t>(0, delivered - at));
    }
    return from_;
}

// --- the audio callback ------------------------------------------------------------------------

void PlaybackBuffers::AcceptSeek() noexcept {
    const std::uint64_t requested = seekRequested_.load(std::memory_order_acquire);
    if (requested == acceptedSeek_) return;
    acceptedSeek_ = requested;
    HandBackStaleHalf();
    seekAccepted_.store(requested, std::memory_order_release);
    Wake();
}

void PlaybackBuffers::HandBackStaleHalf() noexcept {
    Half& other = halves_[active_ ^ 1];
    if (other.frames.load(std::memory_order_acquire) == kLoading) return;
    if (other.seek.load(std::memory_order_relaxed) == acceptedSeek_) return;
    other.frames.store(kLoading, std::memory_order_release);
    Wake();
}

bool PlaybackBuffers::JumpToSeek() noexcept {
    for (const int index : {active_, active_ ^ 1}) {
        Half& half = halves_[index];
        if (half.frames.load(std::memory_order_acquire) == kLoading) continue;
        if (half.seek.load(std::memory_order_relaxed) != acceptedSeek_ || !half.lead.load(std::memory_order_relaxed)) {
            continue;
        }
        if (index != active_) {
            // The old place stops here, at the start of a device buffer. A half already loaded
            // with what follows the lead (the callback waited on it) is kept for after the lead.
            Half& old = halves_[active_];
            if (old.frames.load(std::memory_order_relaxed) != kLoading &&
                old.seek.load(std::memory_order_relaxed) != acceptedSeek_) {
                old.frames.store(kLoading, std::memory_order_release);
            }
            active_ = index;
            readFrame_ = 0;
            entered_ = false;
            Wake();
        }
        playingSeek_ = acceptedSeek_;
        return true;
    }
    return false;
}

void PlaybackBuffers::EnterHalf(const Half& half, std::int64_t doneFrames) noexcept {
    const std::int64_t start = half.start.load(std::memory_order_relaxed);
    const std::int64_t seam = half.seam.load(std::memory_order_relaxed);
    seamFrame_ = (seam - start) / channels_;
    entered_ = true;
    // Sequentially consistent, as the reads in OffsetAt: the claim comes before the slot's
    // values, the publication after them.
    const std::uint64_t slot = anchorCount_++;
    anchorsClaimed_.store(slot + 1);
    Anchor& anchor = anchors_[slot % kAnchors];
    anchor.delivered.store(delivered_.load(std::memory_order_relaxed) + doneFrames * channels_);
    anchor.start.store(start);
    anchor.seam.store(seam);
    anchorsPublished_.store(slot + 1);
}

bool PlaybackBuffers::PassSeam() noexcept {
    if (loopFrames_ == 0 || !loop_.load(std::memory_order_relaxed)) {
        finished_ = true;
        return false;
    }
    seamFrame_ += loopFrames_;
    return true;
}

bool PlaybackBuffers::Render(std::int16_t* out, std::int64_t frames) noexcept {
    const std::int64_t channels = channels_;
    std::int64_t done = 0;
    if (!finished_) AcceptSeek();
    while (done < frames && !finished_) {
        if (playingSeek_ != acceptedSeek_ && !JumpToSeek()) HandBackStaleHalf();
        Half& half = halves_[active_];
        const std::int64_t available = half.frames.load(std::memory_order_acquire);
        if (available == kLoading) {
            underruns_.fetch_add(1, std::memory_order_relaxed);
            break;
        }
        if (!entered_) EnterHalf(half, done);
        if (readFrame_ == seamFrame_ && !PassSeam()) break;
        const std::int64_t n = std::min({frames - done, available - readFrame_, seamFrame_ - readFrame_});
        std::memcpy(out + done * channels, half.samples.get() + readFrame_ * channels,
                    static_cast<std::size_t>(n * channels) * sizeof(std::int16_t));
        done += n;
        readFrame_ += n;
        if (readFrame_ == seamFrame_ && !PassSeam()) break;
        if (readFrame_ == available) {
            if (half.last.load(std::memory_order_relaxed)) {
                finished_ = true;
                break;
            }
            half.frames.store(kLoading, std::memory_order_release);  // hands the half back
            active_ ^= 1;
            readFrame_ = 0;
            entered_ = false;
            Wake();
        }
    }
    if (done < frames) {
        std::memset(out + done * channels, 0, static_cast<std::size_t>((frames - done) * channels) * sizeof(std::int16_t));
    }
    delivered_.fetch_add(done * channels, std::memory_order_relaxed);
    return finished_;
}

}  // namespace vt
