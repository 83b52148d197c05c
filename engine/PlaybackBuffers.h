#pragma once
// The double buffer between the audio callback and the playback thread.
//
// Two halves of one chunk each are allocated on the first play and reused. The callback copies
// frames out of the active half; when the half runs out inside a device buffer, the rest of
// that buffer comes from the other half, and the used-up half is handed back to the playback
// thread, which loads the next chunk of the range into it. A half changes hands with one
// atomic store of its frame count, so neither side ever waits for the other: a callback that
// finds the next half still loading plays silence (an underrun) and picks up where it left off.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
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
    // Starts `range` of the file at `path`: allocates the halves on first use and loads the
    // first chunk. A range that is not whole frames is refused. An empty range plays silence
    // and ends at once.
    Status Prepare(const std::filesystem::path& path, SampleSpan range, int channels);
    // Closes the file once the playback is over, so a version deleted later frees its space.
    void ReleaseFile() { file_.reset(); }

    // --- the playback thread ---------------------------------------------------------------
    // Loads the next chunks into every half the callback has handed back. A read that fails
    // or ends early ends the range with what was read and is returned as an error.
    Status RefillBuffer();
    // Sleeps until the callback hands back a half, Wake is called, or `timeout` passes.
    void WaitForWork(std::chrono::milliseconds timeout) { wake_.try_acquire_for(timeout); }

    // --- the audio callback ----------------------------------------------------------------
    // Fills `out` with `frames` frames; after the range's last sample the rest is silence.
    // True once the last sample has been written. Allocates nothing, locks nothing.
    bool Render(std::int16_t* out, std::int64_t frames) noexcept;

    // --- any thread ------------------------------------------------------------------------
    void Wake() noexcept { wake_.release(); }
    // Samples of the range copied to the device so far.
    std::int64_t deliveredSamples() const noexcept { return delivered_.load(std::memory_order_relaxed); }
    // Callbacks that found the next half not yet loaded.
    std::int64_t underruns() const noexcept { return underruns_.load(std::memory_order_relaxed); }

private:
    static constexpr std::int64_t kLoading = -1;  // the half belongs to the playback thread

    struct Half {
        std::unique_ptr<std::int16_t[]> samples;
        // Frames held while the half belongs to the callback, else kLoading.
        std::atomic<std::int64_t> frames{kLoading};
        // The half ends the range; written before `frames` is published.
        std::atomic<bool> last{false};
    };

    Status LoadHalf(Half& half);

    const std::int64_t chunkSamples_;
    Half halves_[2];

    // Loading side: the session's thread in Prepare, then the playback thread.
    UniqueFd file_;
    std::filesystem::path path_;
    std::int64_t chunkFrames_ = 0;  // the chunk cut to whole frames
    std::int64_t nextRead_ = 0;     // offset of the next chunk to load
    std::int64_t end_ = 0;          // end offset of the range
    int loadNext_ = 0;              // the half the next chunk goes into
    bool rangeLoaded_ = false;      // the chunk holding the range's end has been loaded

    // Callback side.
    int channels_ = 1;
    int active_ = 0;
    std::int64_t readFrame_ = 0;  // frames of the active half already sent
    bool finished_ = false;

    std::atomic<std::int64_t> delivered_{0};
    std::atomic<std::int64_t> underruns_{0};
    std::counting_semaphore<> wake_{0};
};

}  // namespace vt
