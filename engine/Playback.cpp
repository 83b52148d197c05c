#include "engine/Playback.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "engine/PortAudioHandles.h"

namespace vt {

namespace {

// How often the playback thread reports the position while nothing else wakes it.
constexpr std::chrono::milliseconds kPositionInterval{20};
// Silence after the range is bounded, so a device whose clock stands still cannot hold the end.
constexpr double kMaxPlayOutSeconds = 2.0;

std::int64_t NowNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

Status DeviceError(const std::string& what, PaError error) {
    return Status::Fail(ErrorKind::DeviceFailed, what + ": " + Pa_GetErrorText(error));
}

}  // namespace

struct Playback::Run {
    Run(PlaybackBuffers& b, IPlaybackListener* l, SampleSpan r, int rate, ActivityLease lease)
        : buffers(b), listener(l), range(r), sampleRate(rate), session(std::move(lease)) {}

    // Declared first so it is torn down last: Pa_Terminate after the stream is closed.
    PortAudioLibrary library;
    PlaybackBuffers& buffers;
    IPlaybackListener* const listener;
    const SampleSpan range;
    const int sampleRate;
    PaStreamPtr stream;
    std::thread thread;
    Status readStatus;  // written by the playback thread, read after it is joined
    // The session's Playing lease: given back by the stream's end, or with the run.
    ActivityLease session;

    std::atomic<bool> stopRequested{false};
    std::atomic<bool> streamRunning{false};  // cleared when the stream ends
    std::atomic<std::int64_t> callbacks{0};
    std::atomic<std::int64_t> totalCallbackNanos{0};
    std::atomic<std::int64_t> maxCallbackNanos{0};
    std::atomic<std::int64_t> callbacksOver1ms{0};

    // The callback's own: set once the last sample of the range has been handed to the device.
    bool rangeDelivered = false;
    PaTime lastSampleHeardAt = 0;        // on the stream's clock
    std::int64_t playOutFrames = 0;      // silence handed over since
};

namespace {

// PortAudio's callback thread. Copies out of memory; the only other work is atomics and,
// at a half switch, waking the playback thread.
//
// The device plays what it was handed some time later (tens of milliseconds on a sound
// server). So after the last sample the callback goes on with silence until the stream's clock
// says that sample has been heard, and only then completes the stream: a stream closed at
// once, or drained by a server that does not wait, would cut off the end of every playback.
int PlaybackCallback(const void*, void* output, unsigned long frameCount, const PaStreamCallbackTimeInfo* time,
                     PaStreamCallbackFlags, void* userData) {
    auto& run = *static_cast<Playback::Run*>(userData);
    const auto frames = static_cast<std::int64_t>(frameCount);
    if (run.rangeDelivered) {
        run.buffers.Render(static_cast<std::int16_t*>(output), frames);  // silence
        run.playOutFrames += frames;
        const bool heard = time->currentTime >= run.lastSampleHeardAt;
        const bool tooLong = static_cast<double>(run.playOutFrames) > kMaxPlayOutSeconds * run.sampleRate;
        return heard || tooLong ? paComplete : paContinue;
    }
    const std::int64_t started = NowNanos();
    run.rangeDelivered = run.buffers.Render(static_cast<std::int16_t*>(output), frames);
    // At the latest when this buffer has played; the silence after the last sample is short.
    if (run.rangeDelivered) {
        run.lastSampleHeardAt = time->outputBufferDacTime + static_cast<PaTime>(frames) / run.sampleRate;
    }
    const std::int64_t spent = NowNanos() - started;
    // This thread is the only writer of the counters.
    if (spent > run.maxCallbackNanos.load(std::memory_order_relaxed)) {
        run.maxCallbackNanos.store(spent, std::memory_order_relaxed);
    }
    if (spent > 1'000'000) {
        run.callbacksOver1ms.store(run.callbacksOver1ms.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    run.totalCallbackNanos.store(run.totalCallbackNanos.load(std::memory_order_relaxed) + spent,
                                 std::memory_order_relaxed);
    run.callbacks.store(run.callbacks.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return paContinue;
}

// Called by PortAudio once the stream has become inactive: played out, failed or stopped.
void PlaybackStreamFinished(void* userData) {
    auto& run = *static_cast<Playback::Run*>(userData);
    // Given back before the playback thread can see the end and report it: whoever hears of
    // the end finds the session free.
    run.session.Release();
    run.streamRunning.store(false);
    run.buffers.Wake();
}

// The playback thread: refills the half the callback handed back and reports to the listener.
void PlaybackThread(Playback::Run& run) {
    std::int64_t reported = -1;
    for (;; run.buffers.WaitForWork(kPositionInterval)) {
        if (run.stopRequested.load()) return;
        if (Status refilled = run.buffers.RefillBuffer(); !refilled && run.readStatus.ok()) {
            run.readStatus = std::move(refilled);
        }
        // Read the end first: every sample delivered before it is counted below.
        const bool ended = !run.streamRunning.load();
        const std::int64_t played = run.buffers.deliveredSamples();
        if (run.listener && played != reported) {
            run.listener->OnPlayPosition(run.range, played);
            reported = played;
        }
        if (ended) {
            // A stream aborted by StopPlayback has not reached its end.
            if (run.listener && !run.stopRequested.load()) run.listener->OnPlayFinished();
            return;
        }
    }
}

}  // namespace

Playback::Playback() = default;

// Nobody is left to hear of a read error that cut the playback short.
Playback::~Playback() { (void)StopPlayback(); }

Status Playback::Play(const PlaybackRequest& request, IPlaybackListener* listener, ActivityLease session) {
    if (IsPlaybackActive()) return Status::Fail(ErrorKind::Busy, "playback is already running");
    // Releases a playback that ended by itself; a read error of that one is no failure of this.
    (void)StopPlayback();
    if (request.sampleRate <= 0 || request.channels <= 0) {
        return Status::Fail(ErrorKind::InvalidArgument, "no audio to play");
    }

    auto run = std::make_unique<Run>(buffers_, listener, request.range, request.sampleRate, std::move(session));
    if (!run->library.ok()) return DeviceError("cannot start the audio system", run->library.error());
    const PaDeviceIndex device = Pa_GetDefaultOutputDevice();
    const PaDeviceInfo* deviceInfo = device == paNoDevice ? nullptr : Pa_GetDeviceInfo(device);
    if (!deviceInfo) return Status::Fail(ErrorKind::DeviceFailed, "no audio output device");

    PaStreamParameters output{};
    output.device = device;
    output.channelCount = request.channels;
    output.sampleFormat = paInt16;
    output.suggestedLatency = deviceInfo->defaultLowOutputLatency;
    output.hostApiSpecificStreamInfo = nullptr;

    PaStream* stream = nullptr;
    const PaError opened = Pa_OpenStream(&stream, nullptr, &output, request.sampleRate, paFramesPerBufferUnspecified,
                                         paClipOff, &PlaybackCallback, run.get());
    if (opened != paNoError) {
        return DeviceError("the audio device refuses " + std::to_string(request.channels) + " channels at " +
                               std::to_string(request.sampleRate) + " Hz",
                           opened);
    }
    run->stream.reset(stream);
    if (Status prepared = buffers_.Prepare(request.path, request.range, request.channels); !prepared) {
        buffers_.ReleaseFile();
        return prepared;
    }
    Pa_SetStreamFinishedCallback(stream, &PlaybackStreamFinished);

    run->streamRunning.store(true);
    if (const PaError started = Pa_StartStream(stream); started != paNoError) {
        buffers_.ReleaseFile();
        return DeviceError("cannot start the audio stream", started);
    }
    run->thread = std::thread(&PlaybackThread, std::ref(*run));
    run_ = std::move(run);
    return Status::Ok();
}

Status Playback::StopPlayback() {
    if (!run_) return Status::Ok();
    // Marked first, so the end of the stream that follows is not taken for its natural end.
    run_->stopRequested.store(true);
    // Stops the sound at once, even while the playback thread is inside a read: what the
    // device still holds is dropped, not played out.
    if (Pa_IsStreamStopped(run_->stream.get()) == 0) Pa_AbortStream(run_->stream.get());
    buffers_.Wake();
    if (run_->thread.joinable()) run_->thread.join();
    lastStats_ = stats();
    Status result = std::move(run_->readStatus);
    run_.reset();  // closes the stream, then terminates PortAudio
    buffers_.ReleaseFile();
    return result;
}

bool Playback::IsPlaybackActive() const { return run_ && run_->streamRunning.load(); }

PlaybackStats Playback::stats() const {
    if (!run_) return lastStats_;
    return {run_->callbacks.load(std::memory_order_relaxed), run_->totalCallbackNanos.load(std::memory_order_relaxed),
            run_->maxCallbackNanos.load(std::memory_order_relaxed),
            run_->callbacksOver1ms.load(std::memory_order_relaxed), buffers_.underruns()};
}

}  // namespace vt
