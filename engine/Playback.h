#pragma once
// Plays a span of a version file on the default output device through PortAudio.
//
// Threads: Play, StopPlayback, Seek, IsPlaybackActive and stats belong to the thread that drives the
// session. While a playback runs, PortAudio's callback thread only copies samples out of
// memory (PlaybackBuffers), and one playback thread of its own loads the next chunk of the
// file and calls the listener. PortAudio is initialised once and kept (SharedPortAudio): its
// device probe would otherwise delay every sound, by most of a second on a busy machine. A
// play whose device the kept PortAudio cannot open probes the devices afresh. The stream too
// stays open between plays, stopped, while the format stays the same: opening it means a
// handshake with the sound server, slow when the machine is busy, so a play only starts it. A
// kept stream that no longer starts (the server restarted, the device went) is opened anew.
//
// The stream asks for kOutputLatencySeconds of buffer rather than the device's low latency.
// On a desktop the default device is ALSA's pulse plug-in, and PortAudio's callback thread
// runs at normal priority: with the low latency (about 9 ms, two short periods) a busy machine
// makes it late many times a second. Each time the plug-in reports an underrun and PortAudio
// recovers with snd_pcm_recover, whose prepare throws away what the sound server still held
// for the stream and starts it anew: samples are lost, every restart costs a new start-up, and
// a restarted stream whose poll does not wake PortAudio is given 2048 polls (about 2 s) before
// PortAudio restarts it again.
// A buffer a scheduler cannot outwait is the cure at its root; the play position follows the
// stream's output time, so the larger buffer does not make the line run ahead of the sound,
// and a stop drops what the buffer holds, so it does not make the stop late either.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "base/Status.h"
#include "engine/ActivityLease.h"
#include "engine/AudioInfo.h"
#include "engine/PlaybackBuffers.h"
#include "engine/PlaybackListener.h"

namespace vt {

struct PlaybackRequest {
    std::filesystem::path path;  // working PCM
    SampleSpan range;            // whole frames of that file
    int sampleRate = 0;
    int channels = 0;
    // Where the sound starts: a whole frame within the range or at its end; its start when
    // not given.
    std::optional<std::int64_t> from;
    // At the range's end the sound goes on at its start, until the loop is turned off.
    bool loop = false;
};

// Figures of the last playback, for the benchmark and diagnostics.
struct PlaybackStats {
    std::int64_t callbacks = 0;
    std::int64_t totalCallbackNanos = 0;
    std::int64_t maxCallbackNanos = 0;  // the slowest callback
    std::int64_t callbacksOver1ms = 0;
    std::int64_t underruns = 0;         // callbacks that found the next chunk still loading
    std::int64_t deviceUnderflows = 0;  // callbacks told by the device that it ran dry before them
    std::int64_t largestCallbackFrames = 0;  // the device's period, as the callbacks were asked for it
    // Callbacks that primed the device's buffer before the stream started. PortAudio's ALSA
    // host (19.6, and its current source) ignores the request and fills the buffer with silence.
    std::int64_t primingCallbacks = 0;
};

// The buffer the stream asks of the device, in seconds: measured with bench/PlaybackBench.cpp
// through a sound server with processes spinning on every core (bench/README.md).
inline constexpr double kOutputLatencySeconds = 0.2;

class Playback {
public:
    Playback();
    ~Playback();
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;

    // Opens and starts a stream for the request; returns once it runs. A device that is
    // missing or refuses the rate or channel count is a DeviceFailed error and leaves the
    // playback idle. Busy while another playback is active; the remains of one that ended
    // are released first. `listener` may be null and must outlive the playback. `session`,
    // the session's Playing lease, is given back as soon as the stream becomes inactive
    // (played out, failed or stopped), or at once when the stream does not start.
    Status Play(const PlaybackRequest& request, IPlaybackListener* listener, ActivityLease session);
    // Stops at once and joins the playback thread; the stream stays open, stopped, for the next
    // play. Returns the read error that cut the playback short, if one did. Idle afterwards.
    Status StopPlayback();
    // The stream exists and has not ended.
    bool IsPlaybackActive() const;
    // Moves the sound of the running playback to `offset` of its file (see
    // PlaybackBuffers::Seek) on the open stream: what was read ahead is dropped, so the new
    // place is heard as soon as the device has played what it already holds. InvalidArgument
    // when no playback is active.
    Status Seek(std::int64_t offset);
    // Turns the loop of the running playback on or off; it takes effect at the next seam.
    void SetLoop(bool on) { buffers_.SetLoop(on); }
    // From a Play that started until StopPlayback, also once the stream has ended by itself:
    // the owner has a playback to stop (and to hear the end of).
    bool HasPlayback() const { return run_ != nullptr; }
    // Of the current playback, or the last one after StopPlayback.
    PlaybackStats stats() const;
    // Starts PortAudio on a thread of its own, so that the first play does not wait for its
    // probe of every device, and with a format also opens the stream for it, so that the first
    // play only starts it: the editor calls it once a file is open, the CLI beside the import
    // when it will play. A Play meanwhile waits for the warm-up under way instead of starting
    // PortAudio a second time; the destructor waits for it to end. Does nothing while playing.
    void WarmUp(int sampleRate = 0, int channels = 0);
    // The buffer later plays ask of the device, in seconds (the benchmark compares settings).
    void SetOutputLatency(double seconds) { outputLatency_ = seconds; }

    struct OpenStream;  // PortAudio and an open stream, kept between plays
    struct Run;         // one playback: the stream's use, the playback thread

private:
    void JoinWarmUp();

    PlaybackBuffers buffers_;
    // Before the run, so the stream outlives the playback that uses it.
    std::unique_ptr<OpenStream> stream_;
    std::unique_ptr<Run> run_;
    PlaybackStats lastStats_;
    double outputLatency_ = kOutputLatencySeconds;
    std::thread warmUp_;  // the owning thread's: started and joined there; writes stream_
};

}  // namespace vt
