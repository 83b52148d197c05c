#include "engine/Playback.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "engine/PortAudioHandles.h"

namespace vt {

namespace {

// How often the playback thread reports the position while nothing else wakes it.
constexpr std::chrono::milliseconds kPositionInterval{20};
// Silence after the range is bounded, so a device whose clock stands still cannot hold the end.
constexpr double kMaxPlayOutSeconds = 2.0;
// A stream start that takes longer hangs (StartWithin); a slow one on a busy machine takes a
// few hundred milliseconds.
constexpr std::chrono::milliseconds kStartTimeLimit{1500};

std::int64_t NowNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

Status DeviceError(const std::string& what, PaError error) {
    return Status::Fail(ErrorKind::DeviceFailed, what + ": " + Pa_GetErrorText(error));
}

}  // namespace

// An output stream with the format it was opened for. It stays open between plays, stopped,
// so a play only starts it: opening goes through the sound server's handshake, which on a
// busy desktop costs more than the rest of the start together. `run` is the playback its
// callbacks serve; it changes only while the stream is stopped (or abandoned, below), and
// Pa_StartStream starts the callback thread after it.
struct Playback::OpenStream {
    // Declared first so it is torn down last: the stream is closed while PortAudio runs.
    std::shared_ptr<PortAudioLibrary> library;
    PaStreamPtr stream;
    int sampleRate = 0;
    int channels = 0;
    double latency = 0;
    std::atomic<Playback::Run*> run{nullptr};
    // Held by the stream's end callback while it uses `run`, and by Serve: a run handed back
    // by Serve(nullptr) is touched by no end callback after, whichever thread PortAudio ends on.
    std::mutex endMutex;

    void Serve(Playback::Run* served) {
        std::lock_guard lock(endMutex);
        run.store(served, std::memory_order_release);
    }

    bool Fits(const PlaybackRequest& request, double wantedLatency) const {
        return sampleRate == request.sampleRate && channels == request.channels && latency == wantedLatency;
    }
};

struct Playback::Run {
    Run(PlaybackBuffers& b, IPlaybackListener* l, SampleSpan r, int rate, ActivityLease lease)
        : buffers(b), listener(l), range(r), sampleRate(rate), session(std::move(lease)) {}

    PlaybackBuffers& buffers;
    IPlaybackListener* const listener;
    const SampleSpan range;
    const int sampleRate;
    PaStream* stream = nullptr;  // the open stream's, while this playback uses it
    std::thread thread;
    Status readStatus;  // written by the playback thread, read after it is joined
    // The session's Playing lease: given back by the stream's end, or with the run.
    ActivityLease session;

    std::atomic<bool> stopRequested{false};
    // Set once a stream has started for this playback: the end of a stream that failed to start
    // gives nothing back, since the next attempt plays under the same lease.
    std::atomic<bool> started{false};
    std::atomic<bool> streamRunning{false};  // cleared when the stream ends
    std::atomic<std::int64_t> callbacks{0};
    std::atomic<std::int64_t> totalCallbackNanos{0};
    std::atomic<std::int64_t> maxCallbackNanos{0};
    std::atomic<std::int64_t> callbacksOver1ms{0};

    std::atomic<std::int64_t> deviceUnderflows{0};
    std::atomic<std::int64_t> largestCallbackFrames{0};
    std::atomic<std::int64_t> primingCallbacks{0};

    // When the first sample of the newest device buffer is heard, published by the callback
    // for the playback thread: a sequence count, odd while the pair is being written.
    std::atomic<std::uint64_t> outputSequence{0};
    std::atomic<std::int64_t> outputSamplesBefore{0};  // samples of the range before that buffer
    std::atomic<std::int64_t> outputHeardAtNanos{0};   // steady clock

    // The callback's own: set once the last sample of the range has been handed to the device.
    bool rangeDelivered = false;
    // When that sample is heard, steady clock; unknown while it was handed over in the priming,
    // before the stream ran.
    std::optional<std::int64_t> lastSampleHeardAtNanos;
    std::int64_t playOutFrames = 0;           // silence handed over since

    // Forgets what a stream that failed to start was handed; no callback runs for this run then.
    void RestartOutput() {
        rangeDelivered = false;
        lastSampleHeardAtNanos.reset();
        playOutFrames = 0;
        outputSequence.store(0);
        largestCallbackFrames.store(0);
        primingCallbacks.store(0);
    }

    // The playback thread's own: the position last reported.
    std::int64_t reportedHeard = 0;
};

namespace {

// The steady-clock moment the first frame of the buffer being filled will be heard. The
// stream's own clock is only used for the distance to the output, so every time the playback
// compares is on one clock.
std::int64_t HeardAtNanos(const PaStreamCallbackTimeInfo* time, std::int64_t now) {
    const double ahead = time->outputBufferDacTime - time->currentTime;
    // A device that reports no timing (or nonsense) is taken as playing at once.
    if (!(ahead > 0.0) || ahead > kMaxPlayOutSeconds) return now;
    return now + static_cast<std::int64_t>(ahead * 1e9);
}

// Tells the playback thread when the first frame of the buffer being filled is heard, and how
// many samples of the range came before it. The callback is the only writer of the pair.
void PublishOutputTime(Playback::Run& run, std::int64_t samplesBefore, std::int64_t heardAt) {
    // Sequentially consistent, like the reads, so no access to the pair can move outside the
    // two counts.
    const std::uint64_t sequence = run.outputSequence.load();
    run.outputSequence.store(sequence + 1);
    run.outputSamplesBefore.store(samplesBefore);
    run.outputHeardAtNanos.store(heardAt);
    run.outputSequence.store(sequence + 2);
}

// PortAudio's callback thread. Copies out of memory; the only other work is atomics and,
// at a half switch, waking the playback thread.
//
// The stream is primed from here: before it starts, PortAudio fills the device's whole buffer
// through this callback (flagged paPrimingOutput), so the first frames out are the range's
// rather than a buffer of silence. Nothing plays during the priming and its timing means
// nothing, so it publishes no time: the position stays at 0 until the first callback of the
// running stream, whose buffer is heard after everything primed.
//
// The device plays what it was handed some time later (the stream's buffer, plus the sound
// server's own latency). So after the last sample the callback goes on with silence until that
// sample has been heard, and only then ends the stream, aborting it: the silence still queued
// is dropped rather than drained, so the end is reported as soon as the sound has ended. A
// stream closed as soon as the last sample was handed over would cut off the end.
int PlaybackCallback(const void*, void* output, unsigned long frameCount, const PaStreamCallbackTimeInfo* time,
                     PaStreamCallbackFlags flags, void* userData) {
    auto& open = *static_cast<Playback::OpenStream*>(userData);
    Playback::Run* const served = open.run.load(std::memory_order_acquire);
    if (!served) {  // an abandoned stream that started after all: silence, and it ends
        std::fill_n(static_cast<std::int16_t*>(output), frameCount * static_cast<unsigned long>(open.channels), 0);
        return (flags & paPrimingOutput) ? paContinue : paAbort;
    }
    auto& run = *served;
    const auto frames = static_cast<std::int64_t>(frameCount);
    const bool priming = (flags & paPrimingOutput) != 0;
    const std::int64_t started = NowNanos();
    if (priming) run.primingCallbacks.store(run.primingCallbacks.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    if (frames > run.largestCallbackFrames.load(std::memory_order_relaxed)) {
        run.largestCallbackFrames.store(frames, std::memory_order_relaxed);
    }
    if (flags & paOutputUnderflow) {
        run.deviceUnderflows.store(run.deviceUnderflows.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    const std::int64_t heardAt = HeardAtNanos(time, started);
    if (!priming) PublishOutputTime(run, run.buffers.deliveredSamples(), heardAt);
    if (run.rangeDelivered) {
        run.buffers.Render(static_cast<std::int16_t*>(output), frames);  // silence
        run.playOutFrames += frames;
        if (priming) return paContinue;
        // Sound handed over in the priming is heard before this buffer's first frame.
        if (!run.lastSampleHeardAtNanos) run.lastSampleHeardAtNanos = heardAt;
        const bool heard = started >= *run.lastSampleHeardAtNanos;
        const bool tooLong = static_cast<double>(run.playOutFrames) > kMaxPlayOutSeconds * run.sampleRate;
        return heard || tooLong ? paAbort : paContinue;
    }

    run.rangeDelivered = run.buffers.Render(static_cast<std::int16_t*>(output), frames);
    if (run.rangeDelivered && !priming) {
        // At the latest when this buffer has played; the silence after the last sample is short.
        run.lastSampleHeardAtNanos = heardAt + frames * 1'000'000'000 / run.sampleRate;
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
    auto& open = *static_cast<Playback::OpenStream*>(userData);
    std::lock_guard lock(open.endMutex);
    Playback::Run* const served = open.run.load(std::memory_order_acquire);
    if (!served) return;
    auto& run = *served;
    if (!run.started.load()) {
        run.streamRunning.store(false);
        return;
    }
    // Given back before the playback thread can see the end and report it: whoever hears of
    // the end finds the session free.
    run.session.Release();
    run.streamRunning.store(false);
    run.buffers.Wake();
}

// The samples of the range heard by now: those before the newest device buffer, plus what the
// output has played since that buffer's first frame was heard (or minus what it still has to
// play before it), in whole frames. Never more than was handed over, never less than the last
// report, so the line neither runs ahead of the sound nor steps back. Playback thread.
std::int64_t HeardSamples(Playback::Run& run, int channels) {
    std::uint64_t sequence = 0;
    std::int64_t before = 0;
    std::int64_t heardAt = 0;
    do {
        sequence = run.outputSequence.load();
        before = run.outputSamplesBefore.load();
        heardAt = run.outputHeardAtNanos.load();
    } while ((sequence & 1) != 0 || sequence != run.outputSequence.load());
    if (sequence == 0) return run.reportedHeard;  // nothing handed to the device yet
    const std::int64_t sinceNanos = NowNanos() - heardAt;
    const std::int64_t frames = sinceNanos >= 0 ? sinceNanos * run.sampleRate / 1'000'000'000
                                                : -((-sinceNanos) * run.sampleRate / 1'000'000'000);
    const std::int64_t heard = std::clamp(before + frames * channels, std::int64_t{0}, run.buffers.deliveredSamples());
    return std::max(heard, run.reportedHeard);
}

// The playback thread: refills the half the callback handed back and reports to the listener.
void PlaybackThread(Playback::Run& run, int channels) {
    std::int64_t reported = -1;
    for (;; run.buffers.WaitForWork(kPositionInterval)) {
        if (run.stopRequested.load()) return;
        if (Status refilled = run.buffers.RefillBuffer(); !refilled && run.readStatus.ok()) {
            run.readStatus = std::move(refilled);
        }
        // Read the end first: at the natural end every sample delivered before it was heard.
        const bool ended = !run.streamRunning.load();
        run.reportedHeard = ended ? run.buffers.deliveredSamples() : HeardSamples(run, channels);
        if (run.listener && run.reportedHeard != reported) {
            // The listener hears frames; every count and offset here is of whole frames.
            run.listener->OnPlayPosition({run.range.start / channels, run.range.end / channels},
                                         run.reportedHeard / channels,
                                         run.buffers.OffsetAt(run.reportedHeard) / channels);
            reported = run.reportedHeard;
        }
        if (ended) {
            // A stream aborted by StopPlayback has not reached its end.
            if (run.listener && !run.stopRequested.load()) run.listener->OnPlayFinished();
            return;
        }
    }
}

// Opens the output stream on PortAudio's default device. ALSA is made to read its configuration
// again first, as a fresh start of PortAudio would have it do, so the device that "default"
// names now (a changed .asoundrc, another sound server) is the one opened.
PaError OpenOutput(PaStream** stream, int sampleRate, int channels, double latency, Playback::OpenStream* target) {
    snd_config_update_free_global();
    const PaDeviceIndex device = Pa_GetDefaultOutputDevice();
    const PaDeviceInfo* deviceInfo = device == paNoDevice ? nullptr : Pa_GetDeviceInfo(device);
    if (!deviceInfo) return paDeviceUnavailable;
    PaStreamParameters output{};
    output.device = device;
    output.channelCount = channels;
    output.sampleFormat = paInt16;
    output.suggestedLatency = latency;
    output.hostApiSpecificStreamInfo = nullptr;
    // Primed from the callback: the device's buffer starts full of the range, not of silence.
    return Pa_OpenStream(stream, nullptr, &output, sampleRate, paFramesPerBufferUnspecified,
                         paClipOff | paPrimeOutputBuffersUsingStreamCallback,
                         &PlaybackCallback, target);
}

// A stream for the format, on the kept PortAudio first; a device it cannot open is looked for
// again in a fresh probe. When none opens: the error of the last try, and whether it was
// PortAudio itself that could not start.
std::unique_ptr<Playback::OpenStream> OpenFor(int sampleRate, int channels, double latency, PaError& error,
                                              bool& libraryFailed) {
    libraryFailed = false;
    auto open = std::make_unique<Playback::OpenStream>();
    open->sampleRate = sampleRate;
    open->channels = channels;
    open->latency = latency;
    for (const bool fresh : {false, true}) {
        open->library = SharedPortAudio(fresh);
        if (!open->library->ok()) {
            error = open->library->error();
            libraryFailed = true;
            return nullptr;
        }
        PaStream* stream = nullptr;
        error = OpenOutput(&stream, sampleRate, channels, latency, open.get());
        if (error == paNoError) {
            open->stream.reset(stream);
            Pa_SetStreamFinishedCallback(stream, &PlaybackStreamFinished);
            return open;
        }
        open->library.reset();
    }
    return nullptr;
}

// Starts `open`'s stream, giving up after `limit`. PortAudio starts an ALSA stream on the
// stream's own new thread, which takes a lock its starter then waits for; when the device fails
// to start there (a kept stream whose sound server went away), that thread ends without giving
// the lock back, and Pa_StartStream never returns. So the start runs on a thread of its own;
// paTimedOut when it did not return in time.
PaError StartWithin(Playback::OpenStream& open, std::chrono::milliseconds limit) {
    auto result = std::make_shared<std::promise<PaError>>();
    std::future<PaError> started = result->get_future();
    std::thread([stream = open.stream.get(), result] { result->set_value(Pa_StartStream(stream)); }).detach();
    if (started.wait_for(limit) != std::future_status::ready) return paTimedOut;
    return started.get();
}

// A stream whose start hangs inside PortAudio is never touched again: closing it would wait for
// the same lock. It and its callbacks' target are left behind, serving no playback.
void AbandonStream(std::unique_ptr<Playback::OpenStream> open) {
    open->Serve(nullptr);
    (void)open->stream.release();
    (void)open.release();
}

}  // namespace

std::shared_ptr<PortAudioLibrary> SharedPortAudio(bool fresh) {
    static std::mutex mutex;
    // Never destroyed: PortAudio is not terminated while the process exits (the JACK library's
    // own static objects may still call into it then).
    static auto* const kept = new std::shared_ptr<PortAudioLibrary>;
    std::lock_guard lock(mutex);
    if (fresh && kept->use_count() == 1) kept->reset();
    if (!*kept || !(*kept)->ok()) {
        kept->reset();
        *kept = std::make_shared<PortAudioLibrary>();
    }
    return *kept;
}

Playback::Playback() = default;

// Nobody is left to hear of a read error that cut the playback short. A warm-up still under
// way is waited for: PortAudio must not be probing devices while the process exits.
Playback::~Playback() {
    JoinWarmUp();
    (void)StopPlayback();
    stream_.reset();
}

void Playback::JoinWarmUp() {
    if (warmUp_.joinable()) warmUp_.join();
}

void Playback::WarmUp(int sampleRate, int channels) {
    JoinWarmUp();
    if (IsPlaybackActive()) return;  // the stream in use stays
    (void)StopPlayback();
    if (stream_ && sampleRate > 0 && stream_->sampleRate == sampleRate && stream_->channels == channels &&
        stream_->latency == outputLatency_) {
        return;
    }
    // Holds SharedPortAudio's lock while PortAudio starts; the library is kept after. The stream
    // is this object's again once the thread has been joined (by the next play at the latest).
    warmUp_ = std::thread([this, sampleRate, channels, latency = outputLatency_] {
        (void)SharedPortAudio(false);
        if (sampleRate <= 0 || channels <= 0) return;
        stream_.reset();
        PaError error = paNoError;
        bool libraryFailed = false;
        stream_ = OpenFor(sampleRate, channels, latency, error, libraryFailed);  // a failure shows at the play
    });
}

Status Playback::Play(const PlaybackRequest& request, IPlaybackListener* listener, ActivityLease session) {
    if (IsPlaybackActive()) return Status::Fail(ErrorKind::Busy, "playback is already running");
    // Releases a playback that ended by itself; a read error of that one is no failure of this.
    (void)StopPlayback();
    if (request.sampleRate <= 0 || request.channels <= 0) {
        return Status::Fail(ErrorKind::InvalidArgument, "no audio to play");
    }
    JoinWarmUp();

    auto run = std::make_unique<Run>(buffers_, listener, request.range, request.sampleRate, std::move(session));
    if (stream_ && !stream_->Fits(request, outputLatency_)) stream_.reset();
    if (Status prepared = buffers_.Prepare(request.path, request.range, request.channels, request.from, request.loop);
        !prepared) {
        buffers_.ReleaseFile();
        return prepared;
    }
    // The kept stream first; one that no longer starts (its sound server went away, the device
    // was unplugged) is closed and a new one opened.
    PaError started = paNoError;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!stream_) {
            PaError opened = paNoError;
            bool libraryFailed = false;
            stream_ = OpenFor(request.sampleRate, request.channels, outputLatency_, opened, libraryFailed);
            if (!stream_) {
                buffers_.ReleaseFile();
                if (libraryFailed) return DeviceError("cannot start the audio system", opened);
                if (opened == paDeviceUnavailable) return Status::Fail(ErrorKind::DeviceFailed, "no audio output device");
                return DeviceError("the audio device refuses " + std::to_string(request.channels) + " channels at " +
                                       std::to_string(request.sampleRate) + " Hz",
                                   opened);
            }
            attempt = 1;  // a stream just opened gets no second try
        }
        if (run->largestCallbackFrames.load() > 0) {
            // The stream that failed primed some of the range before it gave up: start over.
            if (Status again = buffers_.Prepare(request.path, request.range, request.channels, request.from, request.loop);
                !again) {
                buffers_.ReleaseFile();
                return again;
            }
            run->RestartOutput();
        }
        stream_->Serve(run.get());
        run->stream = stream_->stream.get();
        run->streamRunning.store(true);
        started = StartWithin(*stream_, kStartTimeLimit);
        if (started == paNoError) {
            run->started.store(true);
            break;
        }
        if (started == paTimedOut) AbandonStream(std::move(stream_));
        if (stream_) stream_->Serve(nullptr);
        stream_.reset();
    }
    if (started != paNoError) {
        run->streamRunning.store(false);
        buffers_.ReleaseFile();
        return DeviceError("cannot start the audio stream", started);
    }
    run->thread = std::thread(&PlaybackThread, std::ref(*run), request.channels);
    run_ = std::move(run);
    return Status::Ok();
}

Status Playback::StopPlayback() {
    if (!run_) return Status::Ok();
    // Marked first, so the end of the stream that follows is not taken for its natural end.
    run_->stopRequested.store(true);
    // Stops the sound at once, even while the playback thread is inside a read: what the
    // device still holds is dropped, not played out. A stream that ended by itself is stopped
    // too, so it can be started again.
    if (Pa_IsStreamStopped(run_->stream) == 0) Pa_AbortStream(run_->stream);
    buffers_.Wake();
    if (run_->thread.joinable()) run_->thread.join();
    lastStats_ = stats();
    Status result = std::move(run_->readStatus);
    if (stream_) stream_->Serve(nullptr);
    run_.reset();  // the stream stays open, stopped, for the next play
    buffers_.ReleaseFile();
    return result;
}

bool Playback::IsPlaybackActive() const { return run_ && run_->streamRunning.load(); }

Status Playback::Seek(std::int64_t offset) {
    if (!IsPlaybackActive()) return Status::Fail(ErrorKind::InvalidArgument, "nothing is playing");
    buffers_.Seek(offset);
    return Status::Ok();
}

PlaybackStats Playback::stats() const {
    if (!run_) return lastStats_;
    return {run_->callbacks.load(std::memory_order_relaxed), run_->totalCallbackNanos.load(std::memory_order_relaxed),
            run_->maxCallbackNanos.load(std::memory_order_relaxed),
            run_->callbacksOver1ms.load(std::memory_order_relaxed), buffers_.underruns(),
            run_->deviceUnderflows.load(std::memory_order_relaxed), run_->largestCallbackFrames.load(std::memory_order_relaxed),
            run_->primingCallbacks.load(std::memory_order_relaxed)};
}

}  // namespace vt
