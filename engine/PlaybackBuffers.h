#pragma once
// The double buffer between the audio callback and the playback thread.
//
// Two halves of one chunk each are allocated on the first play and reused. The callback copies
// frames out of the active half; when the half runs out inside a device buffer, the rest of
// that buffer comes from the other half, and the used-up half is handed back to the playback
// thread, which loads the next chunk into it. A half changes hands with one atomic store of its
// frame count, so neither side ever waits for the other: a callback that finds the next half
// still loading plays silence (an underrun) and picks up where it left off.
//
// The loading side reads the play range as an endless loop: from the start place to the
// range's end, then the range again from its start, and again. Where a pass ends (a seam) the
// callback decides: with the loop on it goes on into the next pass in the same device buffer,
// sample-exactly; with it off the playback ends there. So the loop can be turned on or off
// while playing, and the seam never waits for a read. A range shorter than a half is read once
// per half and copied in memory for its further passes.
//
// A seek moves the sound to another place while the stream runs: the callback hands back what
// it holds of the old place except the half it is playing, which goes on sounding until the
// playback thread has loaded a short lead from the new place; the callback then jumps to it at
// the start of a device buffer. Every half carries the number of the seek it was loaded for,
// so a half loaded for an older one is never played. Only the device's own buffer delays the
// new place.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <semaphore>

#include "base/Status.h"
#include "base/UniqueFd.h"
#include "engine/AudioInfo.h"

namespace vt {

class PlaybackBuffers {
public:
    // Samples per half: 15,728,640 bytes.
    static constexpr std::int64_t kChunkSamples = 7'864'320;

    explicit PlaybackBuffers(std::int64_t chunkSamples = kChunkSamples) : chunkSamples_(chunkSamples) {}
    PlaybackBuffers(const PlaybackBuffers&) = delete;
    PlaybackBuffers& operator=(const PlaybackBuffers&) = delete;

    // --- the session's thread, while no callback or playback thread uses the buffers ------
    // Starts `range` of the file at `path` at `from` (its start when not given; a whole frame
    // within the range or at its end): allocates the halves on first use and loads the first
    // chunk. The sound runs to the range's end, and with `loop` on around the range again. A
    // range that is not whole frames is refused. An empty range plays silence and ends at once.
    Status Prepare(const std::filesystem::path& path, SampleSpan range, int channels,
                   std::optional<std::int64_t> from = std::nullopt, bool loop = false);
    // Closes the file once the playback is over, so a version deleted later frees its space.
    void ReleaseFile() { file_.reset(); }

    // --- the session's thread, while a playback runs ---------------------------------------
    // Moves the sound to `offset` of the file (cut to a whole frame, kept within the file and
    // the range). From a place inside the range the sound runs to the range's end; from one
    // past it to the end of the file; from either the loop goes on around the range.
    void Seek(std::int64_t offset);

    // --- the playback thread ---------------------------------------------------------------
    // Loads the next chunks into every half the callback has handed back, the lead of a seek
    // first. A read that fails or ends early ends the sound with what was read and is
    // returned as an error.
    Status RefillBuffer();
    // Sleeps until the callback hands back a half, Wake is called, or `timeout` passes.
    void WaitForWork(std::chrono::milliseconds timeout) { wake_.try_acquire_for(timeout); }

    // --- the audio callback ----------------------------------------------------------------
    // Fills `out` with `frames` frames; after the last sample the rest is silence. True once
    // the last sample has been written: the loop was off at a seam, or a read had failed.
    // Allocates nothing, locks nothing.
    bool Render(std::int16_t* out, std::int64_t frames) noexcept;

    // --- any thread ------------------------------------------------------------------------
    void Wake() noexcept { wake_.release(); }
    // Whether the sound goes on around the range at its end; takes effect at the next seam.
    void SetLoop(bool on) noexcept { loop_.store(on, std::memory_order_relaxed); }
    bool loop() const noexcept { return loop_.load(std::memory_order_relaxed); }
    // Samples copied to the device so far, seams and seeks included.
    std::int64_t deliveredSamples() const noexcept { return delivered_.load(std::memory_order_relaxed); }
    // Callbacks that found the next half not yet loaded.
    std::int64_t underruns() const noexcept { return underruns_.load(std::memory_order_relaxed); }
    // The place in the file the sound has reached once `delivered` samples have been handed
    // to the device: just after the last of them (the start place before the first, the end
    // of a pass at its seam). Exact across seams and seeks for the last few seconds of sound.
    std::int64_t OffsetAt(std::int64_t delivered) const noexcept;

private:
    static constexpr std::int64_t kLoading = -1;  // the half belongs to the playback thread
    // Where the mapping from delivered samples to offsets starts anew (each half the callback
    // starts), kept for the few seconds the device lags behind.
    static constexpr std::uint64_t kAnchors = 16;

    struct Half {
        std::unique_ptr<std::int16_t[]> samples;
        // Frames held while the half belongs to the callback, else kLoading.
        std::atomic<std::int64_t> frames{kLoading};
        // Written before `frames` is published. The offset of the first sample and of the seam
        // that ends its pass (equal when the half starts with a new pass); after it the
        // half holds passes of the range.
        std::atomic<std::int64_t> start{0};
        std::atomic<std::int64_t> seam{0};
        // The seek it was loaded for, and whether it holds that seek's first samples.
        std::atomic<std::uint64_t> seek{0};
        std::atomic<bool> lead{false};
        // A read failed: the sound ends with this half.
        std::atomic<bool> last{false};
    };

    struct Anchor {
        std::atomic<std::int64_t> delivered{0};
        std::atomic<std::int64_t> start{0};
        std::atomic<std::int64_t> seam{0};
    };

    Status LoadHalf(int index, std::int64_t maxFrames, bool lead = false);
    // The offset `samples` after `start`, a half's place, passes of the range following `seam`.
    std::int64_t OffsetAfter(std::int64_t start, std::int64_t seam, std::int64_t samples) const noexcept;

    // Callback side.
    void AcceptSeek() noexcept;
    bool JumpToSeek() noexcept;
    void HandBackStaleHalf() noexcept;
    void EnterHalf(const Half& half, std::int64_t doneFrames) noexcept;
    // At a seam: false when the sound ends there.
    bool PassSeam() noexcept;

    const std::int64_t chunkSamples_;
    Half halves_[2];

    // Set by Prepare, fixed while a playback runs.
    SampleSpan range_;
    std::int64_t from_ = 0;
    std::int64_t fileEnd_ = 0;     // whole frames of the file at the start
    std::int64_t chunkFrames_ = 0;  // the chunk cut to whole frames
    std::int64_t leadFrames_ = 0;   // the first load after a seek
    std::int64_t loopFrames_ = 0;
    int channels_ = 1;

    // Loading side: the session's thread in Prepare, then the playback thread.
    UniqueFd file_;
    std::filesystem::path path_;
    std::int64_t nextRead_ = 0;  // offset of the next sample to load
    std::int64_t passEnd_ = 0;   // the seam that ends the pass being loaded
    int loadNext_ = 0;           // the half the next chunk goes into
    bool stopped_ = false;       // a read failed: nothing more to load until a seek
    std::uint64_t loaderSeek_ = 0;
    bool seekPending_ = false;
    std::int64_t seekTo_ = 0;

    // Callback side.
    int active_ = 0;
    std::int64_t readFrame_ = 0;  // frames of the active half already sent
    bool entered_ = false;        // the active half's seam and anchor are set
    std::int64_t seamFrame_ = 0;  // the active half's next seam, in its frames
    bool finished_ = false;
    std::uint64_t acceptedSeek_ = 0;
    std::uint64_t playingSeek_ = 0;
    std::uint64_t anchorCount_ = 0;

    std::atomic<bool> loop_{false};
    // A seek: the session's thread writes the place, then the request's number.
    std::atomic<std::int64_t> seekTarget_{0};
    std::atomic<std::uint64_t> seekRequested_{0};
    // The callback has dropped what it held for older seeks.
    std::atomic<std::uint64_t> seekAccepted_{0};

    Anchor anchors_[kAnchors];
    // Slot n % kAnchors is claimed (count n + 1) before it is written and published after.
    std::atomic<std::uint64_t> anchorsClaimed_{0};
    std::atomic<std::uint64_t> anchorsPublished_{0};

    std::atomic<std::int64_t> delivered_{0};
    std::atomic<std::int64_t> underruns_{0};
    std::counting_semaphore<> wake_{0};
};

}  // namespace vt
