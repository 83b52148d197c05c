// Plays through a real PortAudio stream into ALSA's file plugin, and into a private PulseAudio
// server that plays at the speed of sound, and compares the samples that reached the device
// with the range that should have played.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <latch>
#include <semaphore>
#include <thread>
#include <utility>
#include <vector>

#include "base/ScopedTempFolder.h"
#include "engine/AudioManage.h"
#include "engine/ClipboardEdits.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileAudioDevice.h"
#include "tests/support/PulseServer.h"
#include "tests/support/RawVersion.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestSupport.h"

namespace vt {
namespace {

// A private HOME whose .asoundrc makes the default device the file plugin. ALSA reads it when
// PortAudio starts, so it is set before any test and any thread runs.
class FileDeviceHome : public ::testing::Environment {
public:
    void SetUp() override {
        home_ = std::make_unique<ScopedTempFolder>("vt-playback-home");
        ASSERT_TRUE(home_->valid());
        ASSERT_TRUE(test::WriteFileDeviceConfig(home_->path(), Capture()));
        ::setenv("HOME", home_->path().c_str(), 1);
        // PortAudio's JACK host would otherwise try to start a JACK server.
        ::setenv("JACK_NO_START_SERVER", "1", 1);
    }
    void TearDown() override { home_.reset(); }
    static std::filesystem::path Capture() { return home_->path() / "capture.wav"; }

private:
    static inline std::unique_ptr<ScopedTempFolder> home_;
};
[[maybe_unused]] ::testing::Environment* const kFileDeviceHome =
    ::testing::AddGlobalTestEnvironment(new FileDeviceHome);

class RecordingListener final : public IPlaybackListener {
public:
    void OnPlayPosition(const FrameSpan&, std::int64_t playedFrames, std::int64_t heardFrame) override {
        std::lock_guard lock(mutex_);
        positions_.push_back(playedFrames);
        offsets_.push_back(heardFrame);
        changed_.notify_all();
    }
    void OnPlayFinished() override {
        std::lock_guard lock(mutex_);
        ++finishes_;
        changed_.notify_all();
    }
    bool WaitFinished() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(120), [this] { return finishes_ > 0; });
    }
    bool WaitSomethingPlayed() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(60),
                                 [this] { return !positions_.empty() && positions_.back() > 0; });
    }
    // Waits until `frames` have been heard.
    bool WaitHeard(std::int64_t frames) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(60),
                                 [&] { return finishes_ > 0 || (!positions_.empty() && positions_.back() >= frames); });
    }
    std::vector<std::int64_t> positions() {
        std::lock_guard lock(mutex_);
        return positions_;
    }
    std::vector<std::int64_t> offsets() {
        std::lock_guard lock(mutex_);
        return offsets_;
    }
    int finishes() {
        std::lock_guard lock(mutex_);
        return finishes_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::int64_t> positions_;
    std::vector<std::int64_t> offsets_;
    int finishes_ = 0;
};

// A session whose version 0 is the test pattern.
struct PatternSession {
    PatternSession(int rate, int channels, std::int64_t frames) : session(folder.path()) {
        EXPECT_TRUE(test::WritePcm(session.GetVersionPath(0), test::Pattern(0, frames * channels)));
        test::AdoptRawVersion(session, rate, channels, frames);
    }
    ScopedTempFolder folder{"vt-playback"};
    AudioManage session;
};

// More than two halves of stereo, the last one partly filled.
constexpr std::int64_t kLongFrames = PlaybackBuffers::kChunkSamples + 500'001;

class PlaybackTest : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::remove(FileDeviceHome::Capture()); }
    static test::DeviceCapture Captured() { return test::ReadDeviceCapture(FileDeviceHome::Capture()); }

    // What the device received, without the silence before and after. The file device takes
    // samples hundreds of times faster than real time, so on a busy machine it can outrun the
    // refill thread of a range longer than one half; the callback then counts an underrun and
    // plays silence until the half is loaded. Only then is silence inside the sound dropped too
    // (the pattern holds no zero), so order and completeness are still checked; without an
    // underrun any gap at a half switch shows.
    // `skip`: samples of the capture that earlier plays wrote (the stream stays open between
    // plays, so they share one capture).
    static std::vector<std::int16_t> PlayedSound(const AudioManage& session, std::size_t skip = 0) {
        std::vector<std::int16_t> captured = Captured().samples;
        captured.erase(captured.begin(), captured.begin() + static_cast<std::ptrdiff_t>(std::min(skip, captured.size())));
        std::vector<std::int16_t> played = test::WithoutOuterSilence(captured);
        if (session.playback().stats().underruns > 0) std::erase(played, std::int16_t{0});
        return played;
    }
};

// First in the file, so PortAudio is not started yet: the play comes while the warm-up is
// still probing the devices, and must wait for it rather than start PortAudio a second time.
TEST_F(PlaybackTest, PlayRightAfterTheWarmUpStartedPlaysTheWholeRange) {
    PatternSession fixture(44100, 2, 22050);
    RecordingListener listener;
    fixture.session.playback().WarmUp();
    ASSERT_TRUE(fixture.session.Play(0.0, 0.0, &listener).ok());
    ASSERT_TRUE(listener.WaitFinished());
    EXPECT_TRUE(fixture.session.StopPlayback().ok());
    EXPECT_EQ(test::WithoutOuterSilence(Captured().samples), test::Pattern(0, 22050 * 2));
}

struct PlayCase {
    const char* name;
    int rate;
    int channels;
    std::int64_t fileFrames;
    double selectionStart;  // seconds
    double selectionEnd;
    std::int64_t firstFrame;  // what must play
    std::int64_t endFrame;
};

void PrintTo(const PlayCase& c, std::ostream* out) { *out << c.name; }

class PlaybackRange : public PlaybackTest, public ::testing::WithParamInterface<PlayCase> {};

TEST_P(PlaybackRange, PlaysExactlyTheRangeAtTheFilesRateAndChannels) {
    const PlayCase& c = GetParam();
    PatternSession fixture(c.rate, c.channels, c.fileFrames);
    RecordingListener listener;

    ASSERT_TRUE(fixture.session.Play(c.selectionStart, c.selectionEnd, &listener).ok());
    ASSERT_TRUE(listener.WaitFinished());
    EXPECT_FALSE(fixture.session.IsPlaybackActive());
    EXPECT_TRUE(fixture.session.StopPlayback().ok());

    const test::DeviceCapture captured = Captured();
    EXPECT_EQ(captured.rate, c.rate);
    EXPECT_EQ(captured.channels, c.channels);
    const std::int64_t expectedSamples = (c.endFrame - c.firstFrame) * c.channels;
    EXPECT_EQ(test::WithoutOuterSilence(captured.samples), test::Pattern(c.firstFrame * c.channels, expectedSamples));
    ASSERT_FALSE(listener.positions().empty());
    EXPECT_EQ(listener.positions().back(), c.endFrame - c.firstFrame);
    EXPECT_EQ(listener.finishes(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, PlaybackRange,
    ::testing::Values(PlayCase{"Selection", 44100, 2, 132300, 0.5, 1.25, 22050, 55125},
                      PlayCase{"CursorToTheEnd", 44100, 2, 132300, 2.0, 2.0, 88200, 132300},
                      PlayCase{"MonoAtItsOwnRate", 22050, 1, 44100, 0.2, 1.0, 4410, 22050},
                      PlayCase{"CursorAtTheEndPlaysNothing", 44100, 2, 132300, 3.0, 3.0, 132300, 132300}),
    [](const auto& testParam) { return std::string(testParam.param.name); });

// The stream is asked to prime the device's buffer from the range, so the first samples out are
// the selection's rather than a buffer of silence (0.25 s of it here), and the sound starts at
// once on a raw device. At most one period of silence may come first; every play of the kept
// stream starts so. Where the host ignores the request (PortAudio's ALSA host does) it says so.
TEST_F(PlaybackTest, ThePlayStartsWithTheSelectionNotWithSilence) {
    PatternSession fixture(44100, 2, 44100);
    std::size_t before = 0;
    for (int play = 0; play < 2; ++play) {
        SCOPED_TRACE(play == 0 ? "a new stream" : "the kept stream");
        RecordingListener listener;
        ASSERT_TRUE(fixture.session.Play(0.25, 0.75, &listener).ok());
        ASSERT_TRUE(listener.WaitFinished());
        EXPECT_TRUE(fixture.session.StopPlayback().ok());
        const std::vector<std::int16_t> captured = Captured().samples;
        ASSERT_GT(captured.size(), before);
        const auto first = std::find_if(captured.begin() + static_cast<std::ptrdiff_t>(before), captured.end(),
                                        [](std::int16_t sample) { return sample != 0; });
        ASSERT_NE(first, captured.end());
        const auto leadIn = first - captured.begin() - static_cast<std::ptrdiff_t>(before);
        const PlaybackStats stats = fixture.session.playback().stats();
        const std::int64_t period = stats.largestCallbackFrames;
        ASSERT_GT(period, 0);
        if (stats.primingCallbacks > 0) {
            EXPECT_LE(leadIn, period * 2) << "a lead-in of " << leadIn / 2 << " frames of silence";
        } else {
            // A PortAudio whose ALSA host ignores the priming request (Debian 12's 19.6) fills
            // the device's buffer with silence before it starts: the buffer asked for, in whole
            // periods, and the one period more ALSA may round it to, and no silence of our own.
            const auto asked = static_cast<std::int64_t>(kOutputLatencySeconds * 44100);
            const std::int64_t buffer = (asked + period - 1) / period * period + period;
            EXPECT_LE(leadIn / 2, buffer) << "a lead-in of " << leadIn / 2 << " frames of silence";
        }
        EXPECT_EQ(*first, test::PatternSample(11025 * 2)) << "the sound does not start with the selection";
        EXPECT_TRUE(test::WithoutOuterSilence({first, captured.end()}) == test::Pattern(11025 * 2, 22050 * 2));
        before = captured.size();
    }
}

TEST_F(PlaybackTest, RangeLongerThanTwoHalvesPlaysWholeWithoutGaps) {
    PatternSession fixture(44100, 2, kLongFrames);
    RecordingListener listener;

    ASSERT_TRUE(fixture.session.Play(0.0, 0.0, &listener).ok());
    EXPECT_TRUE(fixture.session.IsPlaybackActive());
    EXPECT_TRUE(fixture.session.IsBusy());
    ASSERT_TRUE(listener.WaitFinished());
    // A playback that ended by itself has given the session back.
    EXPECT_FALSE(fixture.session.IsBusy());
    EXPECT_FALSE(fixture.session.IsPlaybackActive());
    EXPECT_TRUE(fixture.session.StopPlayback().ok());

    // Any gap at a half switch would show as silence inside the sound or as missing samples.
    EXPECT_TRUE(PlayedSound(fixture.session) == test::Pattern(0, kLongFrames * 2));
    const std::vector<std::int64_t> positions = listener.positions();
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_EQ(positions.back(), kLongFrames);
}

TEST_F(PlaybackTest, StopEndsAtOnceAndPlayingAgainStartsOverFromTheSelection) {
    PatternSession fixture(44100, 2, kLongFrames);
    const std::int64_t first = 441000 * 2;  // the selection 10 s .. 150 s
    const std::int64_t size = (6615000 - 441000) * 2;
    RecordingListener listener;

    ASSERT_TRUE(fixture.session.Play(10.0, 150.0, &listener).ok());
    ASSERT_TRUE(listener.WaitSomethingPlayed());
    EXPECT_EQ(fixture.session.Play(10.0, 150.0, &listener).kind(), ErrorKind::Busy);
    EXPECT_TRUE(fixture.session.StopPlayback().ok());
    EXPECT_FALSE(fixture.session.IsPlaybackActive());
    EXPECT_FALSE(fixture.session.IsBusy());
    EXPECT_EQ(listener.finishes(), 0) << "stopped before its end, or reported a stop as the end";

    const std::vector<std::int16_t> partial = PlayedSound(fixture.session);
    ASSERT_GT(partial.size(), 0u);
    ASSERT_LT(static_cast<std::int64_t>(partial.size()), size);
    EXPECT_TRUE(partial == test::Pattern(first, static_cast<std::int64_t>(partial.size())));

    const std::size_t before = Captured().samples.size();
    RecordingListener again;
    ASSERT_TRUE(fixture.session.Play(10.0, 150.0, &again).ok());
    ASSERT_TRUE(again.WaitFinished());
    EXPECT_TRUE(fixture.session.StopPlayback().ok());
    EXPECT_TRUE(PlayedSound(fixture.session, before) == test::Pattern(first, size));
    EXPECT_EQ(listener.finishes(), 0);
}

// ALSA's default device is a PulseAudio null sink for the length of each test. The file
// device takes every sample the moment it is written; this one plays them out in real time,
// so a stream closed as soon as its last buffer was handed over loses what the server had
// not played yet.
// Each test runs on PulseAudio and on PipeWire's PulseAudio server (what Debian's desktop runs),
// both started here without systemd (PipeWire on a private session bus), also as root.
class PacedDeviceTest : public ::testing::TestWithParam<test::SoundServer> {
protected:
    void SetUp() override {
        server_ = std::make_unique<test::PrivatePulseServer>(44100, 2, GetParam());
        ASSERT_EQ(server_->error(), "");
        // PortAudio reloads ALSA's configuration at each start, so the HOME set here is read.
        for (const std::string& variable : server_->ClientEnvironment()) {
            const std::size_t equals = variable.find('=');
            environment_.push_back(std::make_unique<test::ScopedEnv>(variable.substr(0, equals).c_str(),
                                                                     variable.substr(equals + 1)));
        }
    }
    std::unique_ptr<test::PrivatePulseServer> server_;
    std::vector<std::unique_ptr<test::ScopedEnv>> environment_;
};

TEST_P(PacedDeviceTest, NaturalEndIsReportedAfterTheLastSamplePlayed) {
    PatternSession fixture(44100, 2, 44100);
    test::SinkRecording recording(*server_);
    ASSERT_TRUE(recording.WaitStarted());
    RecordingListener listener;

    // A short selection: 0.2 s .. 0.7 s.
    ASSERT_TRUE(fixture.session.Play(0.2, 0.7, &listener).ok());
    ASSERT_TRUE(listener.WaitFinished());
    EXPECT_FALSE(fixture.session.IsPlaybackActive());
    // The fronts release the stream as soon as the end is reported; nothing may be lost then.
    EXPECT_TRUE(fixture.session.StopPlayback().ok());

    // Silence the server plays where the stream ran late (an underrun on a loaded machine,
    // slower still under ThreadSanitizer) is no part of the selection: leave it out.
    std::vector<std::int16_t> played = recording.StopAfter(0.3);
    std::erase(played, std::int16_t{0});
    const std::vector<std::int16_t> expected = test::Pattern(8820 * 2, 22050 * 2);
    ASSERT_FALSE(played.empty());
    ASSERT_LE(played.size(), expected.size());
    // The end must be there to the last sample (a stream closed too early loses about 300
    // frames here). Nothing more is asked of the tail: on a loaded machine the recorder itself
    // may drop a few samples anywhere, and ThreadSanitizer makes that likelier.
    EXPECT_EQ(played.back(), expected.back()) << "the recording ends early, at " << played.back();
    // Everything in order. The server may drop the first milliseconds of a new stream (up to
    // 10 ms for aplay as well on a busy machine), never more.
    std::size_t at = 0;
    while (at < expected.size() && expected[at] != played.front()) ++at;
    EXPECT_LE(at, 2205u * 2) << "more than 50 ms missing at the start";
    std::size_t inOrder = 0;
    for (; at < expected.size() && inOrder < played.size(); ++at) {
        if (expected[at] == played[inOrder]) ++inOrder;
    }
    EXPECT_EQ(inOrder, played.size()) << "the selection did not play in order";
}

// The stream stays open between plays. When its sound server has gone meanwhile (restarted, or
// another one took its place), the next play opens a stream on the server there is now.
TEST_P(PacedDeviceTest, APlayAfterTheSoundServerWasReplacedReachesTheNewServer) {
    PatternSession fixture(44100, 2, 44100);
    RecordingListener first;
    ASSERT_TRUE(fixture.session.Play(0.0, 0.2, &first).ok());
    ASSERT_TRUE(first.WaitFinished());
    EXPECT_TRUE(fixture.session.StopPlayback().ok());

    environment_.clear();
    server_.reset();
    SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    test::SinkRecording recording(*server_);
    ASSERT_TRUE(recording.WaitStarted());
    RecordingListener second;
    const Status played = fixture.session.Play(0.2, 0.7, &second);
    ASSERT_TRUE(played.ok()) << played.message();
    EXPECT_EQ(fixture.session.activity(), Activity::Playing) << "the stream that failed to start gave the session back";
    ASSERT_TRUE(second.WaitFinished());
    EXPECT_TRUE(fixture.session.StopPlayback().ok());
    std::vector<std::int16_t> heard = recording.StopAfter(0.3);
    std::erase(heard, std::int16_t{0});
    ASSERT_FALSE(heard.empty()) << "the new server heard nothing";
    EXPECT_EQ(heard.back(), test::Pattern(8820 * 2, 22050 * 2).back());
}

// Processes spinning on every core, twice over, for the length of a test: a desktop busy with a
// build. Each is killed when the object goes.
class BusyMachine {
public:
    BusyMachine() {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < 2 * cores; ++i) {
            spinners_.push_back(std::make_unique<test::BackgroundProcess>(
                std::vector<std::string>{"/bin/sh", "-c", "while :; do :; done"}));
        }
    }

private:
    std::vector<std::unique_ptr<test::BackgroundProcess>> spinners_;
};

// Position reports with the moment each arrived.
class TimedListener final : public IPlaybackListener {
public:
    using Clock = std::chrono::steady_clock;
    void OnPlayPosition(const FrameSpan&, std::int64_t playedFrames, std::int64_t) override {
        std::lock_guard lock(mutex_);
        reports_.emplace_back(Clock::now(), playedFrames);
    }
    void OnPlayFinished() override {
        std::lock_guard lock(mutex_);
        finishedAt_ = Clock::now();
        finished_ = true;
        changed_.notify_all();
    }
    bool WaitFinished() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(120), [this] { return finished_; });
    }
    std::vector<std::pair<Clock::time_point, std::int64_t>> reports() {
        std::lock_guard lock(mutex_);
        return reports_;
    }
    Clock::time_point finishedAt() {
        std::lock_guard lock(mutex_);
        return finishedAt_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::pair<Clock::time_point, std::int64_t>> reports_;
    Clock::time_point finishedAt_{};
    bool finished_ = false;
};

// A desktop whose cores are all busy: the selection still reaches the sound server as one
// unbroken run, in real time, and the position never runs ahead of what can have been heard.
// With the device's low latency the stream underran many times a second here, and each
// recovery dropped what the server held: the recording came in 20 and more pieces.
TEST_P(PacedDeviceTest, ASelectionPlaysUnbrokenWhileEveryCoreIsBusy) {
    constexpr int kRate = 44100;
    PatternSession fixture(kRate, 2, 4 * kRate);
    test::SinkRecording recording(*server_);
    ASSERT_TRUE(recording.WaitStarted());
    TimedListener listener;
    std::vector<std::int16_t> played;
    double wallSeconds = 0;
    {
        BusyMachine busy;
        const auto asked = TimedListener::Clock::now();
        // A 3 s selection: 0.5 s .. 3.5 s.
        ASSERT_TRUE(fixture.session.Play(0.5, 3.5, &listener).ok());
        ASSERT_TRUE(listener.WaitFinished());
        EXPECT_TRUE(fixture.session.StopPlayback().ok());
        played = test::WithoutOuterSilence(recording.StopAfter(0.3));

        const std::int64_t selection = 3 * kRate;  // frames
        const auto reports = listener.reports();
        const auto moving = std::find_if(reports.begin(), reports.end(), [](const auto& r) { return r.second > 0; });
        ASSERT_NE(moving, reports.end());
        const auto soundStarted = moving->first;
        for (const auto& [at, heard] : reports) {
            const double since = std::chrono::duration<double>(at - asked).count();
            EXPECT_LE(static_cast<double>(heard), (since + 0.05) * kRate)
                << "the position runs ahead of the sound " << since << " s after the start";
            // Once the sound runs the line moves with it; only a guard against a standing line,
            // since the report itself may be late on a busy machine.
            const double running = std::chrono::duration<double>(at - soundStarted).count();
            if (running > 0.5 && running < 2.5) {
                EXPECT_GE(static_cast<double>(heard), (running - 0.3) * kRate) << "the position lags at " << running;
            }
            EXPECT_LE(heard, selection);
        }
        // Real time: from the first sound to the reported end, the length and the wait for the
        // last sample to be heard. (The start itself is measured by bench/PacedPlaybackBench.cpp.)
        wallSeconds = std::chrono::duration<double>(listener.finishedAt() - soundStarted).count();
    }
    const std::vector<std::int16_t> expected = test::Pattern(kRate / 2 * 2, 3 * kRate * 2);
    ASSERT_FALSE(played.empty());
    std::size_t head = 0;
    while (head < expected.size() && expected[head] != played.front()) ++head;
    // What the server drops of a new stream on a busy machine (aplay loses as much).
    EXPECT_LE(head, 2205u * 2) << "more than 50 ms missing at the start";
    const auto rest = expected.begin() + static_cast<std::ptrdiff_t>(head);
    const auto compared = std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(played.size()), expected.end() - rest);
    const auto mismatch = std::mismatch(played.begin(), played.begin() + compared, rest);
    EXPECT_TRUE(mismatch.first == played.begin() + compared)
        << "the run breaks " << static_cast<double>(mismatch.first - played.begin()) / (2.0 * kRate)
        << " s in: a gap or lost samples";
    EXPECT_EQ(played.size(), expected.size() - head) << "gaps inside the sound, or the end is missing";
    EXPECT_LT(wallSeconds, 3.0 + 0.25) << "the sound took " << wallSeconds << " s";
}

// The offset of the first sample of `played` among the first 50 ms from `start`: what a
// server may drop of a new stream. -1 when it is not there.
std::int64_t HeadOffset(const std::vector<std::int16_t>& played, std::int64_t start) {
    for (std::int64_t offset = start; !played.empty() && offset < start + 2205 * 2; ++offset) {
        if (test::PatternSample(offset) == played.front()) return offset;
    }
    return -1;
}

// A loop of 0.3 s plays on the paced device, idle and with every core busy, for more than three
// passes; then the loop is turned off. The recording goes around the selection without a gap
// or a repeated sample at any seam, and ends at a seam with the selection's last sample.
TEST_P(PacedDeviceTest, ALoopHoldsItsSeamsAndEndsAtOneWhenTurnedOff) {
    constexpr int kRate = 44100;
    PatternSession fixture(kRate, 2, kRate);
    const SampleSpan selection{kRate / 5 * 2, kRate / 2 * 2};  // 0.2 s .. 0.5 s
    for (const bool busy : {false, true}) {
        SCOPED_TRACE(busy ? "every core busy" : "idle");
        test::SinkRecording recording(*server_);
        ASSERT_TRUE(recording.WaitStarted());
        RecordingListener listener;
        std::vector<std::int16_t> played;
        {
            std::unique_ptr<BusyMachine> load = busy ? std::make_unique<BusyMachine>() : nullptr;
            ASSERT_TRUE(fixture.session.Play(0.2, 0.5, &listener, /*loop=*/true).ok());
            ASSERT_TRUE(listener.WaitHeard((selection.size() * 3 + selection.size() / 3) / 2));
            EXPECT_EQ(listener.finishes(), 0) << "the loop ended by itself";
            fixture.session.SetPlaybackLoop(false);
            ASSERT_TRUE(listener.WaitFinished());
            EXPECT_TRUE(fixture.session.StopPlayback().ok());
            played = recording.StopAfter(0.3);
        }
        // Silence where the server ran dry is no part of the sound.
        std::erase(played, std::int16_t{0});
        const std::int64_t head = HeadOffset(played, selection.start);
        ASSERT_GE(head, 0) << "more than 50 ms missing at the start";
        std::int64_t seams = 0;
        std::int64_t offset = head;
        std::size_t at = 0;
        for (; at < played.size() && played[at] == test::PatternSample(offset); ++at) {
            if (++offset == selection.end) {
                offset = selection.start;
                ++seams;
            }
        }
        EXPECT_EQ(at, played.size()) << "the loop breaks " << static_cast<double>(at) / (2.0 * kRate)
                                     << " s in, after " << seams << " seams: a gap or a repeated sample";
        EXPECT_GE(seams, 4) << "did not end at the seam after the loop was turned off";
        EXPECT_EQ(offset, selection.start) << "the sound did not end at a seam";
        ASSERT_FALSE(listener.offsets().empty());
        EXPECT_EQ(listener.offsets().back() * 2, selection.end);
    }
}

// A seek half a second into a 3 s range, idle and with every core busy: the sound goes on
// from where it was until it lands exactly on the asked sample, then runs to the range's end
// unbroken. The line's offset follows.
TEST_P(PacedDeviceTest, ASeekLandsOnTheAskedSampleWithoutAGap) {
    constexpr int kRate = 44100;
    PatternSession fixture(kRate, 2, 4 * kRate);
    const std::int64_t target = 2 * kRate * 2;  // 2.0 s
    const std::int64_t end = 3 * kRate * 2;     // 3.0 s
    for (const bool busy : {false, true}) {
        SCOPED_TRACE(busy ? "every core busy" : "idle");
        test::SinkRecording recording(*server_);
        ASSERT_TRUE(recording.WaitStarted());
        RecordingListener listener;
        std::vector<std::int16_t> played;
        std::int64_t heardAtSeek = 0;
        {
            std::unique_ptr<BusyMachine> load = busy ? std::make_unique<BusyMachine>() : nullptr;
            ASSERT_TRUE(fixture.session.Play(0.0, 3.0, &listener).ok());
            ASSERT_TRUE(listener.WaitHeard(kRate / 2));
            heardAtSeek = listener.offsets().back() * 2;  // as an offset of the stereo pattern
            ASSERT_TRUE(fixture.session.SeekPlayback(2.0).ok());
            ASSERT_TRUE(listener.WaitFinished());
            EXPECT_TRUE(fixture.session.StopPlayback().ok());
            played = recording.StopAfter(0.3);
        }
        std::erase(played, std::int16_t{0});
        const std::int64_t head = HeadOffset(played, 0);
        ASSERT_GE(head, 0) << "more than 50 ms missing at the start";
        std::size_t at = 0;
        std::int64_t offset = head;
        while (at < played.size() && played[at] == test::PatternSample(offset)) {
            ++at;
            ++offset;
        }
        EXPECT_GE(offset, heardAtSeek) << "what was heard before the seek is missing";
        EXPECT_LT(offset, target) << "the old place played on to the target: no seek";
        ASSERT_LT(at, played.size());
        EXPECT_EQ(played[at], test::PatternSample(target)) << "the seek did not land on the asked sample";
        std::size_t after = at;
        for (offset = target; after < played.size() && played[after] == test::PatternSample(offset); ++after) ++offset;
        EXPECT_EQ(after, played.size()) << "the sound breaks " << static_cast<double>(offset - target) / (2.0 * kRate)
                                        << " s after the seek: a gap or lost samples";
        EXPECT_EQ(offset, end) << "did not run to the range's end";
        const std::vector<std::int64_t> frames = listener.offsets();
        EXPECT_EQ(frames.back() * 2, end);
        EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [&](std::int64_t f) { return f * 2 >= target && f * 2 < end; }))
            << "the line never showed the new place";
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, PacedDeviceTest,
                         ::testing::Values(test::SoundServer::PulseAudio, test::SoundServer::PipeWire),
                         [](const auto& server) {
                             return server.param == test::SoundServer::PipeWire ? "PipeWire" : "PulseAudio";
                         });

// Holds the playback thread in its first position report, as a slow refill read would, until
// the test lets it go.
class HeldListener final : public IPlaybackListener {
public:
    void OnPlayPosition(const FrameSpan&, std::int64_t playedFrames, std::int64_t) override {
        if (playedFrames == 0 || held_) return;
        held_ = true;
        heldNow_.release();
        letGo_.acquire();
    }
    void OnPlayFinished() override {}
    bool WaitHeld() { return heldNow_.try_acquire_for(std::chrono::seconds(60)); }
    void LetGo() { letGo_.release(); }

private:
    std::binary_semaphore heldNow_{0};
    std::binary_semaphore letGo_{0};
    bool held_ = false;  // the playback thread's
};

TEST_F(PlaybackTest, StopSilencesTheDeviceWhileThePlaybackThreadIsBusy) {
    PatternSession fixture(44100, 2, kLongFrames);
    HeldListener listener;
    ASSERT_TRUE(fixture.session.Play(0.0, 0.0, &listener).ok());
    ASSERT_TRUE(listener.WaitHeld());

    Status stopped;
    std::thread stopper([&] { stopped = fixture.session.StopPlayback(); });
    // The stream must end while the playback thread is still held. A bounded wait: a stop
    // that waits for the thread first never ends the stream here.
    bool endedWhileHeld = false;
    for (int i = 0; i < 1000 && !endedWhileHeld; ++i) {
        endedWhileHeld = !fixture.session.IsPlaybackActive();
        if (!endedWhileHeld) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    listener.LetGo();
    stopper.join();
    EXPECT_TRUE(endedWhileHeld);
    EXPECT_TRUE(stopped.ok());
    EXPECT_FALSE(fixture.session.IsPlaybackActive());
}

// Holds the first thread that reaches it until the test opens it; later ones pass.
class FirstCallGate {
public:
    void HoldFirst() {
        if (!reached_.exchange(true)) open_.acquire();
    }
    void Open() { open_.release(); }

private:
    std::atomic<bool> reached_{false};
    std::binary_semaphore open_{0};
};

class GatedProgress final : public IProgressHandler {
public:
    void OnProgress(const std::string&, std::int64_t, std::int64_t) override {}
    void OnProgressEx(const std::string&, std::int64_t, std::int64_t) override { gate.HoldFirst(); }
    FirstCallGate gate;
};

class GatedListener final : public IPlaybackListener {
public:
    void OnPlayPosition(const FrameSpan&, std::int64_t, std::int64_t) override { gate.HoldFirst(); }
    void OnPlayFinished() override {}
    FirstCallGate gate;
};

// An export and a playback started at the same moment from two threads: exactly one of them
// gets the session, the other is refused with Busy, round after round. The winner keeps the
// session until the loser has tried: the export waits in a progress report, the playback in
// its first position report (the range is longer than the two halves it plays from, so the
// stream cannot end meanwhile).
TEST_F(PlaybackTest, ExportAndPlaybackStartedTogetherNeverBothGetTheSession) {
    PatternSession fixture(44100, 2, kLongFrames);
    AudioManage& session = fixture.session;
    ScopedTempFolder out("vt-race-export");
    // The export takes version 1, a quarter of a second; the playback version 0.
    ASSERT_TRUE(OnCut(session, {0.25, 1.0e6}).status);
    const ExportRequest request = session.BuildExportRequest(out.path(), "race", 0);
    ASSERT_TRUE(session.Undo());

    constexpr int kRounds = 100;
    int exportWins = 0;
    int playWins = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        GatedProgress exportGate;
        GatedListener playGate;
        std::latch start(2);
        Status exported;
        Status played;
        std::thread exporter([&] {
            start.arrive_and_wait();
            exported = session.ExportToFile(request, JobControl{{}, &exportGate});
        });
        std::thread player([&] {
            start.arrive_and_wait();
            played = session.Play(0.0, 0.0, &playGate);
        });
        player.join();
        exportGate.gate.Open();
        exporter.join();
        playGate.gate.Open();
        EXPECT_TRUE(session.StopPlayback().ok());

        ASSERT_NE(exported.ok(), played.ok()) << "export: " << exported.message() << "; play: " << played.message();
        const Status& lost = exported.ok() ? played : exported;
        ASSERT_EQ(lost.kind(), ErrorKind::Busy) << lost.message();
        (exported.ok() ? exportWins : playWins) += 1;
        ASSERT_FALSE(session.IsBusy());
    }
    // Both sides can win: the race is a real one.
    RecordProperty("exportWins", exportWins);
    RecordProperty("playWins", playWins);
}

struct RefusedCase {
    const char* name;
    int rate;
    int channels;
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class PlaybackRefused : public PlaybackTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(PlaybackRefused, IsAnErrorAndLeavesTheEngineIdle) {
    const RefusedCase& c = GetParam();
    {
        PatternSession fixture(c.rate, c.channels, 1000);
        RecordingListener listener;
        const Status played = fixture.session.Play(0.0, 0.0, &listener);
        EXPECT_EQ(played.kind(), ErrorKind::DeviceFailed) << played.message();
        EXPECT_FALSE(played.message().empty());
        EXPECT_FALSE(fixture.session.IsPlaybackActive());
        EXPECT_FALSE(fixture.session.IsBusy());
        EXPECT_EQ(listener.finishes(), 0);
    }
    // PortAudio was released properly: the next play works.
    PatternSession fine(44100, 2, 4410);
    RecordingListener listener;
    ASSERT_TRUE(fine.session.Play(0.0, 0.0, &listener).ok());
    ASSERT_TRUE(listener.WaitFinished());
    EXPECT_TRUE(fine.session.StopPlayback().ok());
    EXPECT_EQ(test::WithoutOuterSilence(Captured().samples), test::Pattern(0, 4410 * 2));
}

INSTANTIATE_TEST_SUITE_P(Devices, PlaybackRefused,
                         ::testing::Values(RefusedCase{"TooManyChannels", 44100, 129},
                                           RefusedCase{"RateTooHigh", 4'000'000, 2}),
                         [](const auto& testParam) { return std::string(testParam.param.name); });

}  // namespace
}  // namespace vt
