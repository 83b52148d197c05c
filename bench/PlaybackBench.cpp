// Playback start-up and the audio callback's cost on a long working file, played into ALSA's
// file plugin writing to /dev/null (that device takes samples as fast as they come).
//
//   playback_bench [MINUTES=60] [RUNS=3]
//
// Prints, per run: the time from Play to the stream running, the time of the whole playback,
// the callbacks, their mean and worst time, how many took over 1 ms, and underruns. Then the
// parts of the start-up: PortAudio's initialisation (device enumeration) and loading the
// first chunk.

#include <fcntl.h>
#include <unistd.h>

#include <portaudio.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <vector>

#include "base/FileHelpers.h"
#include "base/ScopedTempFolder.h"
#include "base/UniqueFd.h"
#include "engine/AudioManage.h"
#include "engine/PlaybackBuffers.h"
#include "tests/support/RawVersion.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Carries the end of a playback from whichever thread reports it to the thread blocked in Wait.
// The mutex guards the flag, so an end reported before Wait is entered is remembered and Wait
// returns at once.
class EndWaiter final : public vt::IPlaybackListener {
public:
    void OnPlayPosition(const vt::FrameSpan&, std::int64_t, std::int64_t) override {}
    void OnPlayFinished() override {
        std::lock_guard lock(mutex_);
        finished_ = true;
        changed_.notify_all();
    }
    void Wait() {
        std::unique_lock lock(mutex_);
        // The predicate covers both a wake-up without cause and an end that came first.
        changed_.wait(lock, [this] { return finished_; });
        // Cleared under the same lock so that one waiter serves run after run; left set, the next
        // run's Wait would return before its playback was over.
        finished_ = false;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool finished_ = false;
};

// A working file of `samples` samples of a changing signal, written in 1 MiB-sample blocks.
bool WriteWorkingFile(const std::filesystem::path& path, std::int64_t samples) {
    vt::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    std::vector<std::int16_t> block(1 << 20);
    for (std::int64_t done = 0; done < samples;) {
        // The last block is cut to what remains: 60 minutes of stereo are 317,520,000 samples,
        // that is 302 full blocks and one of 850,048.
        const std::int64_t n = std::min<std::int64_t>(static_cast<std::int64_t>(block.size()), samples - done);
        // The ramp counts from the file's start, so it runs on across block borders. The cast
        // keeps the low 16 bits: sample 4681 is 32767, sample 4682 wraps to -32762.
        for (std::int64_t i = 0; i < n; ++i) block[static_cast<std::size_t>(i)] = static_cast<std::int16_t>((done + i) * 7);
        if (!vt::WriteFully(fd.get(), block.data(), static_cast<std::size_t>(n) * 2)) return false;
        done += n;
    }
    // The result of closing counts as part of the write, so an error reported only then still
    // fails the bench.
    return fd.close();
}

// Reads the file once so that the runs find it in the page cache.
void WarmPageCache(const std::filesystem::path& path) {
    vt::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    std::vector<char> buffer(1 << 22);
    // The bytes are thrown away; a result of zero or less ends the loop.
    while (vt::ReadFully(fd.get(), buffer.data(), buffer.size()) > 0) {
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is not a number reads as 0. With no runs the table stays empty and the start-up
    // parts are still timed.
    const int minutes = argc > 1 ? std::atoi(argv[1]) : 60;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    constexpr int kRate = 44100;
    constexpr int kChannels = 2;

    vt::ScopedTempFolder home("vt-bench-home");
    vt::ScopedTempFolder work("vt-bench-work");
    {
        // ALSA looks for this file in HOME, so it has to be complete, and HOME changed, before the
        // first device is opened. The inner block closes the stream and so flushes it.
        std::ofstream rc(home.path() / ".asoundrc");
        rc << "pcm.!default { type file slave.pcm \"null\" file \"/dev/null\" format \"raw\" }\n";
    }
    ::setenv("HOME", home.path().c_str(), 1);
    ::setenv("JACK_NO_START_SERVER", "1", 1);

    vt::AudioManage session(work.path());
    // Widened before multiplying: in int the product would overflow from 812 minutes on.
    const std::int64_t frames = static_cast<std::int64_t>(minutes) * 60 * kRate;
    const auto version = session.GetVersionPath(0);
    if (!WriteWorkingFile(version, frames * kChannels)) {
        std::fprintf(stderr, "cannot write the working file\n");
        return 1;
    }
    // A raw file carries no format, so the session is told its rate, channels and length here,
    // after the samples are in place under its own path for version 0.
    vt::test::AdoptRawVersion(session, kRate, kChannels, frames);
    WarmPageCache(version);

    std::printf("working file: %d min, %d Hz, %d channels, %.0f MB, in the page cache\n", minutes, kRate, kChannels,
                static_cast<double>(vt::GetFileSize64(version)) / 1e6);
    std::printf("%-4s %14s %12s %10s %12s %12s %10s %9s\n", "run", "play->run ms", "playback s", "callbacks",
                "mean cb us", "worst cb us", "cb > 1 ms", "underruns");
    EndWaiter waiter;
    for (int run = 1; run <= runs; ++run) {
        const auto start = Clock::now();
        const vt::Status played = session.Play(0.0, 0.0, &waiter);
        // Taken before the status is looked at, so that only Play itself is measured.
        const double startMs = MsSince(start);
        if (!played) {
            std::fprintf(stderr, "play failed: %s\n", played.message().c_str());
            return 1;
        }
        waiter.Wait();
        // Counted from before Play, so the start-up time is part of it.
        const double playSeconds = MsSince(start) / 1000.0;
        const vt::PlaybackStats stats = session.playback().stats();
        // The listener only says that playback ended; this status tells whether it ended early,
        // and such a run prints no row.
        if (const vt::Status stopped = session.StopPlayback(); !stopped) {
            std::fprintf(stderr, "playback cut short: %s\n", stopped.message().c_str());
            return 1;
        }
        // Times are gathered in nanoseconds and shown in microseconds: 3,000,000 ns over 1000
        // callbacks is a mean of 3.000. No callbacks gives 0 instead of a division by zero.
        std::printf("%-4d %14.2f %12.2f %10lld %12.3f %12.1f %10lld %9lld\n", run, startMs, playSeconds,
                    static_cast<long long>(stats.callbacks),
                    stats.callbacks ? static_cast<double>(stats.totalCallbackNanos) / static_cast<double>(stats.callbacks) / 1000.0
                                    : 0.0,
                    static_cast<double>(stats.maxCallbackNanos) / 1000.0, static_cast<long long>(stats.callbacksOver1ms),
                    static_cast<long long>(stats.underruns));
    }

    // The parts of the start-up.
    std::vector<double> initMs;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        const PaError error = Pa_Initialize();
        initMs.push_back(MsSince(start));
        // PortAudio counts its initialisations, so each successful one needs its own terminate;
        // otherwise the next round would find the library already up and measure almost nothing.
        // This stays outside the timed part.
        if (error == paNoError) Pa_Terminate();
    }
    // Shared by the three rounds on purpose: the first pays for fresh memory, the later ones show
    // the load without that.
    vt::PlaybackBuffers buffers;
    std::vector<double> prepareMs;
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        // The range is in samples, not frames, hence the factor of the channels.
        const vt::Status prepared = buffers.Prepare(version, {0, frames * kChannels}, kChannels);
        prepareMs.push_back(MsSince(start));
        if (!prepared) {
            std::fprintf(stderr, "prepare failed: %s\n", prepared.message().c_str());
            return 1;
        }
        buffers.ReleaseFile();
    }
    std::printf("Pa_Initialize (device enumeration), 5 times, ms:");
    for (double ms : initMs) std::printf(" %.2f", ms);
    std::printf("\nloading the first chunk (15.7 MB) before the start, first into fresh halves, ms:");
    for (double ms : prepareMs) std::printf(" %.2f", ms);
    std::printf("\n");
    return 0;
}
