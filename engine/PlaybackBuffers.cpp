#include "engine/PlaybackBuffers.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "base/ErrorText.h"
#include "base/FileHelpers.h"

namespace vt {

Status PlaybackBuffers::Prepare(const std::filesystem::path& path, SampleSpan range, int channels) {
    if (channels <= 0 || chunkSamples_ < channels || range.start < 0 || range.start % channels != 0 ||
        range.end < range.start || range.size() % channels != 0) {
        return Status::Fail(ErrorKind::InvalidArgument, "invalid play range");
    }
    for (Half& half : halves_) {
        if (!half.samples) half.samples.reset(new (std::nothrow) std::int16_t[static_cast<std::size_t>(chunkSamples_)]);
        if (!half.samples) return Status::Fail(ErrorKind::OutOfMemory, "out of memory for the playback buffers");
        half.frames.store(kLoading, std::memory_order_relaxed);
        half.last.store(false, std::memory_order_relaxed);
    }
    file_ = UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file_.valid() || ::lseek(file_.get(), range.start * 2, SEEK_SET) < 0) {
        const Status failed = Status::Fail(ErrorKind::OpenFailed, CannotMessage("open", path, ErrnoText()));
        file_.reset();
        return failed;
    }
    path_ = path;
    channels_ = channels;
    // With seven channels the chunk is not a whole number of frames; later chunks must stay aligned.
    chunkFrames_ = chunkSamples_ / channels;
    nextRead_ = range.start;
    end_ = range.end;
    loadNext_ = 0;
    rangeLoaded_ = false;
    active_ = 0;
    readFrame_ = 0;
    finished_ = false;
    delivered_.store(0, std::memory_order_relaxed);
    underruns_.store(0, std::memory_order_relaxed);

    if (nextRead_ == end_) {
        // Nothing to play: half 0 holds no frames and is the last.
        halves_[0].last.store(true, std::memory_order_relaxed);
        halves_[0].frames.store(0, std::memory_order_release);
        rangeLoaded_ = true;
        file_.reset();
        return Status::Ok();
    }
    // Only the first chunk: the playback thread loads the second while the first plays, which
    // halves the wait before the sound starts.
    return LoadHalf(halves_[0]);
}

Status PlaybackBuffers::LoadHalf(Half& half) {
    const std::int64_t wantFrames = std::min(chunkFrames_, (end_ - nextRead_) / channels_);
    const std::int64_t wantBytes = wantFrames * channels_ * 2;
    const std::int64_t gotBytes = ReadFully(file_.get(), half.samples.get(), static_cast<std::size_t>(wantBytes));
    const int readError = gotBytes < 0 ? errno : 0;
    const std::int64_t gotFrames = gotBytes > 0 ? gotBytes / 2 / channels_ : 0;
    nextRead_ += gotFrames * channels_;
    rangeLoaded_ = gotFrames < wantFrames || nextRead_ >= end_;
    half.last.store(rangeLoaded_, std::memory_order_relaxed);
    half.frames.store(gotFrames, std::memory_order_release);  // hands the half to the callback
    loadNext_ ^= 1;
    if (rangeLoaded_) file_.reset();
    if (gotFrames < wantFrames) {
        return Status::Fail(ErrorKind::ReadFailed,
                            CannotMessage("play", path_, readError ? ErrnoText(readError) : "the file ended early"));
    }
    return Status::Ok();
}

Status PlaybackBuffers::RefillBuffer() {
    Status result;
    while (!rangeLoaded_ && halves_[loadNext_].frames.load(std::memory_order_acquire) == kLoading) {
        Status loaded = LoadHalf(halves_[loadNext_]);
        if (!loaded && result.ok()) result = std::move(loaded);
    }
    return result;
}

bool PlaybackBuffers::Render(std::int16_t* out, std::int64_t frames) noexcept {
    const std::int64_t channels = channels_;
    std::int64_t done = 0;
    while (done < frames && !finished_) {
        Half& half = halves_[active_];
        const std::int64_t available = half.frames.load(std::memory_order_acquire);
        if (available == kLoading) {
            underruns_.fetch_add(1, std::memory_order_relaxed);
            break;
        }
        const std::int64_t n = std::min(frames - done, available - readFrame_);
        std::memcpy(out + done * channels, half.samples.get() + readFrame_ * channels,
                    static_cast<std::size_t>(n * channels) * sizeof(std::int16_t));
        done += n;
        readFrame_ += n;
        if (readFrame_ == available) {
            if (half.last.load(std::memory_order_relaxed)) {
                finished_ = true;
                break;
            }
            half.frames.store(kLoading, std::memory_order_release);  // hands the half back
            active_ ^= 1;
            readFrame_ = 0;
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
