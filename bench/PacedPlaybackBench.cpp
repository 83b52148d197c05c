// Playback through a sound server that plays in real time: a private PulseAudio server with a
// null sink, reached through ALSA's pulse plug-in, whose monitor is recorded. Plays a selection
// idle and with processes spinning on every core, with `aplay` on the same path beside it.
//
//   paced_playback_bench [SECONDS=60] [SPINNERS=4] [LATENCY=0.2|low]
//
// Every frame of the played file carries its own index (left: index mod 32000 + 1, right:
// -(index / 32000 + 1)), so the recording tells which frame was heard when. Per run it prints:
// pieces (runs of sound with silence or a jump between them), the frames missing, the head
// lost, the wall time minus the duration, the start latency (Play to the first sound heard),
// the worst distance between the reported position and the frame heard at that moment, and for
// our player the time from a stop to silence and from a seek to the asked frame heard. LATENCY sets the stream's buffer in seconds;
// "low" is the device's low latency, the setting before it was chosen by this measurement.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <portaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/FileHelpers.h"
#include "base/ScopedTempFolder.h"
#include "base/UniqueFd.h"
#include "engine/AudioManage.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PulseServer.h"
#include "tests/support/RawVersion.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr std::int64_t kLow = 32000;

double Seconds(Clock::time_point t) { return std::chrono::duration<double>(t.time_since_epoch()).count(); }

std::int16_t Left(std::int64_t frame) { return static_cast<std::int16_t>(frame % kLow + 1); }
std::int16_t Right(std::int64_t frame) { return static_cast<std::int16_t>(-(frame / kLow + 1)); }
// The frame index a recorded frame carries, or -1 for silence.
std::int64_t FrameOf(std::int16_t left, std::int16_t right) {
    if (left <= 0 || right >= 0) return -1;
    return static_cast<std::int64_t>(-right - 1) * kLow + (left - 1);
}

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five;
    in >> one >> five;
    return one + "/" + five;
}

// The sink's monitor through parec, read through a pipe; each read is stamped, so that a
// recorded frame can be put on the steady clock.
class MonitorRecorder {
public:
    explicit MonitorRecorder(const vt::test::PrivatePulseServer& server) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        std::vector<std::string> args = server.ClientEnvironment();
        args.insert(args.begin(), "/usr/bin/env");
        for (const char* a : {"parec", "--raw", "--format=s16le", "--rate=44100", "--channels=2", "--latency-msec=10",
                              "--device=vt_test.monitor"}) {
            args.emplace_back(a);
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(fds[1], 1);
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        fd_ = vt::UniqueFd(fds[0]);
        reader_ = std::thread([this] { Read(); });
    }
    ~MonitorRecorder() { Stop(); }

    // Stops once `seconds` more have been recorded.
    void StopAfter(double seconds) {
        const std::int64_t until = Frames() + static_cast<std::int64_t>(seconds * kRate);
        while (Frames() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Stop();
    }
    void WaitStarted() {
        while (Frames() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::int64_t Frames() {
        std::lock_guard lock(mutex_);
        return static_cast<std::int64_t>(samples_.size()) / kChannels;
    }
    const std::vector<std::int16_t>& samples() const { return samples_; }
    // The steady-clock time at which recorded frame 0 was played: the earliest that every
    // read allows (a read is never earlier than the frames it holds).
    double FrameZeroAt() const { return frameZeroAt_; }

private:
    void Read() {
        std::vector<char> buffer(1 << 16);
        std::size_t carry = 0;
        for (;;) {
            const ssize_t got = ::read(fd_.get(), buffer.data() + carry, buffer.size() - carry);
            if (got <= 0) return;
            const double now = Seconds(Clock::now());
            const std::size_t bytes = carry + static_cast<std::size_t>(got);
            const std::size_t whole = bytes / 4 * 4;
            std::lock_guard lock(mutex_);
            const std::size_t at = samples_.size();
            samples_.resize(at + whole / 2);
            std::memcpy(samples_.data() + at, buffer.data(), whole);
            carry = bytes - whole;
            std::memmove(buffer.data(), buffer.data() + whole, carry);
            const double zero = now - static_cast<double>(samples_.size() / kChannels) / kRate;
            frameZeroAt_ = std::min(frameZeroAt_, zero);
        }
    }
    void Stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        if (reader_.joinable()) reader_.join();
    }

    pid_t pid_ = -1;
    vt::UniqueFd fd_;
    std::thread reader_;
    std::mutex mutex_;
    std::vector<std::int16_t> samples_;
    double frameZeroAt_ = 1e300;
};

// What the recording holds of frames [0, total).
struct Heard {
    int pieces = 0;             // runs of consecutive frames
    std::int64_t missing = 0;   // frames of the range never heard
    double headLostMs = 0;      // before the first frame heard
    double firstSoundAt = 0;    // steady clock
    double lastSoundAt = 0;
    std::vector<std::int64_t> frames;  // per recorded frame, -1 for silence
};

Heard Analyse(const MonitorRecorder& recorder, std::int64_t total) {
    Heard h;
    const auto& s = recorder.samples();
    const std::int64_t n = static_cast<std::int64_t>(s.size()) / kChannels;
    h.frames.resize(static_cast<std::size_t>(n));
    std::vector<bool> seen(static_cast<std::size_t>(total), false);
    std::int64_t previous = -2;
    std::int64_t first = -1;
    std::int64_t last = -1;
    for (std::int64_t k = 0; k < n; ++k) {
        const std::int64_t f = FrameOf(s[static_cast<std::size_t>(2 * k)], s[static_cast<std::size_t>(2 * k + 1)]);
        h.frames[static_cast<std::size_t>(k)] = f;
        if (f >= 0 && f < total) {
            if (f != previous + 1) ++h.pieces;
            seen[static_cast<std::size_t>(f)] = true;
            if (first < 0) first = k;
            last = k;
            if (first == k) h.headLostMs = static_cast<double>(f) * 1000.0 / kRate;
        }
        previous = f >= 0 ? f : -2;
    }
    h.missing = static_cast<std::int64_t>(std::count(seen.begin(), seen.end(), false));
    h.firstSoundAt = recorder.FrameZeroAt() + static_cast<double>(first) / kRate;
    h.lastSoundAt = recorder.FrameZeroAt() + static_cast<double>(last + 1) / kRate;
    return h;
}

// Position reports with their time.
class Listener final : public vt::IPlaybackListener {
public:
    // The frame reported heard: where the sound is in the file, so seeks compare too.
    void OnPlayPosition(const vt::FrameSpan&, std::int64_t, std::int64_t heardFrame) override {
        std::lock_guard lock(mutex_);
        reports_.emplace_back(Seconds(Clock::now()), heardFrame);
    }
    void OnPlayFinished() override {
        std::lock_guard lock(mutex_);
        finishedAt_ = Seconds(Clock::now());
        changed_.notify_all();
    }
    double WaitFinished() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return finishedAt_ > 0; });
        return finishedAt_;
    }
    std::vector<std::pair<double, std::int64_t>> reports() {
        std::lock_guard lock(mutex_);
        return reports_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::pair<double, std::int64_t>> reports_;
    double finishedAt_ = 0;
};

// The worst distance, in ms, between a reported position and the frame heard at that moment,
// over the reports made while the sound played.
double WorstPositionErrorMs(const Heard& h, const MonitorRecorder& recorder,
                            const std::vector<std::pair<double, std::int64_t>>& reports) {
    double worst = 0;
    for (const auto& [at, frame] : reports) {
        if (at < h.firstSoundAt || at >= h.lastSoundAt) continue;
        const auto k = static_cast<std::int64_t>((at - recorder.FrameZeroAt()) * kRate);
        if (k < 0 || k >= static_cast<std::int64_t>(h.frames.size())) continue;
        const std::int64_t heard = h.frames[static_cast<std::size_t>(k)];
        if (heard < 0) continue;  // a gap: nothing to compare with
        worst = std::max(worst, std::abs(static_cast<double>(frame - heard)) * 1000.0 / kRate);
    }
    return worst;
}

std::string Ms(double ms) { return std::isnan(ms) ? "-" : std::to_string(static_cast<long long>(std::llround(ms))); }

void PrintRow(const char* who, const char* load, const Heard& h, double wallMinusMs, double returnMs, double startMs,
              double positionMs, double stopMs) {
    std::printf("%-13s %-5s %11s %5d %8lld %8.1f %12s %8s %9s %7s %8s\n", who, load, LoadAverage().c_str(),
                std::max(0, h.pieces - 1), static_cast<long long>(h.missing), h.headLostMs, Ms(wallMinusMs).c_str(),
                Ms(returnMs).c_str(), Ms(startMs).c_str(), Ms(positionMs).c_str(), Ms(stopMs).c_str());
    std::fflush(stdout);
}

void PlayOurs(vt::AudioManage& session, const vt::test::PrivatePulseServer& server, double seconds, const char* load) {
    const auto total = static_cast<std::int64_t>(seconds * kRate);
    MonitorRecorder recorder(server);
    recorder.WaitStarted();
    Listener listener;
    const double asked = Seconds(Clock::now());
    if (const vt::Status played = session.Play(0.0, seconds, &listener); !played) {
        std::fprintf(stderr, "play failed: %s\n", played.message().c_str());
        std::exit(1);
    }
    const double returned = Seconds(Clock::now());
    const double finished = listener.WaitFinished();
    (void)session.StopPlayback();
    recorder.StopAfter(0.5);
    const Heard h = Analyse(recorder, total);
    PrintRow("vellumtone", load, h, (finished - asked - seconds) * 1000.0, (returned - asked) * 1000.0,
             (h.firstSoundAt - asked) * 1000.0, WorstPositionErrorMs(h, recorder, listener.reports()), NAN);
}

// A stop two seconds in: the time from the call to the last sound heard.
void StopOurs(vt::AudioManage& session, const vt::test::PrivatePulseServer& server, double seconds, const char* load) {
    const auto total = static_cast<std::int64_t>(seconds * kRate);
    MonitorRecorder recorder(server);
    recorder.WaitStarted();
    Listener listener;
    const double asked = Seconds(Clock::now());
    if (!session.Play(0.0, seconds, &listener)) std::exit(1);
    const double returned = Seconds(Clock::now());
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double stop = Seconds(Clock::now());
    (void)session.StopPlayback();
    recorder.StopAfter(0.5);
    const Heard h = Analyse(recorder, total);
    PrintRow("vt, stopped", load, h, NAN, (returned - asked) * 1000.0, (h.firstSoundAt - asked) * 1000.0,
             WorstPositionErrorMs(h, recorder, listener.reports()), (h.lastSoundAt - stop) * 1000.0);
}

// A seek two seconds in, to three quarters of the selection: the time from the call until the
// asked frame is heard, the silence between the old place and the new, and whether the first
// frame of the new place is exactly the one asked for.
void SeekOurs(vt::AudioManage& session, const vt::test::PrivatePulseServer& server, double seconds, const char* load) {
    const auto total = static_cast<std::int64_t>(seconds * kRate);
    const std::int64_t target = total * 3 / 4;
    MonitorRecorder recorder(server);
    recorder.WaitStarted();
    Listener listener;
    if (!session.Play(0.0, seconds, &listener)) std::exit(1);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double asked = Seconds(Clock::now());
    if (!session.SeekPlayback(static_cast<double>(target) / kRate)) std::exit(1);
    (void)listener.WaitFinished();
    (void)session.StopPlayback();
    recorder.StopAfter(0.5);
    const Heard h = Analyse(recorder, total);
    std::int64_t landed = -1;
    std::int64_t lastOld = -1;
    for (std::size_t k = 0; k < h.frames.size(); ++k) {
        const std::int64_t f = h.frames[k];
        if (f >= 0 && f < target) lastOld = static_cast<std::int64_t>(k);
        if (f >= target) {
            landed = static_cast<std::int64_t>(k);
            break;
        }
    }
    const bool exact = landed >= 0 && h.frames[static_cast<std::size_t>(landed)] == target;
    const double heardMs = landed < 0 ? NAN : (recorder.FrameZeroAt() + static_cast<double>(landed) / kRate - asked) * 1000.0;
    const double silenceMs = landed < 0 || lastOld < 0 ? NAN : static_cast<double>(landed - lastOld - 1) * 1000.0 / kRate;
    std::printf("%-13s %-5s %11s seek to heard %s ms, silence at the jump %s ms, landed on the asked frame: %s, "
                "gaps %d, pos %s ms\n",
                "vt, seek", load, LoadAverage().c_str(), Ms(heardMs).c_str(), Ms(silenceMs).c_str(), exact ? "yes" : "no",
                std::max(0, h.pieces - 2), Ms(WorstPositionErrorMs(h, recorder, listener.reports())).c_str());
    std::fflush(stdout);
}

void PlayAplay(const std::filesystem::path& wav, const vt::test::PrivatePulseServer& server, double seconds,
               const char* load) {
    const auto total = static_cast<std::int64_t>(seconds * kRate);
    MonitorRecorder recorder(server);
    recorder.WaitStarted();
    std::vector<std::string> argv = {"/usr/bin/aplay", "-q", wav.string()};
    const double asked = Seconds(Clock::now());
    const vt::test::ChildResult result = vt::test::RunChild(argv, server.ClientEnvironment(), 600);
    const double finished = Seconds(Clock::now());
    if (!result.exited || result.exitCode != 0) std::fprintf(stderr, "aplay: %s\n", result.output.c_str());
    recorder.StopAfter(0.5);
    const Heard h = Analyse(recorder, total);
    PrintRow("aplay", load, h, (finished - asked - seconds) * 1000.0, NAN, (h.firstSoundAt - asked) * 1000.0, NAN, NAN);
}

// Processes spinning until destroyed.
class Spinners {
public:
    explicit Spinners(int count) {
        for (int i = 0; i < count; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                volatile unsigned long spins = 0;
                for (;;) spins = spins + 1;
            }
            if (pid > 0) pids_.push_back(pid);
        }
    }
    ~Spinners() {
        for (pid_t pid : pids_) ::kill(pid, SIGKILL);
        for (pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
    }

private:
    std::vector<pid_t> pids_;
};

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    const int spinners = argc > 2 ? std::atoi(argv[2]) : 4;
    const std::string latency = argc > 3 ? argv[3] : "";
    ::setenv("JACK_NO_START_SERVER", "1", 1);

    vt::test::PrivatePulseServer server(kRate, kChannels);
    if (!server.error().empty()) {
        std::fprintf(stderr, "%s\n", server.error().c_str());
        return 1;
    }
    for (const std::string& variable : server.ClientEnvironment()) {
        const std::size_t equals = variable.find('=');
        ::setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
    }

    // The played file: a little longer than the selection, every frame numbered.
    vt::ScopedTempFolder work("vt-bench-paced");
    vt::AudioManage session(work.path());
    const auto total = static_cast<std::int64_t>(seconds * kRate);
    {
        std::vector<std::int16_t> samples(static_cast<std::size_t>((total + kRate) * kChannels));
        for (std::int64_t f = 0; f < total + kRate; ++f) {
            samples[static_cast<std::size_t>(2 * f)] = Left(f);
            samples[static_cast<std::size_t>(2 * f + 1)] = Right(f);
        }
        vt::UniqueFd fd(::open(session.GetVersionPath(0).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        if (!vt::WriteFully(fd.get(), samples.data(), samples.size() * 2) || !fd.close()) return 1;
        vt::test::AdoptRawVersion(session, kRate, kChannels, total + kRate);
        // The same selection as a WAV file for aplay.
        std::ofstream wav(work.path() / "selection.wav", std::ios::binary);
        const std::uint32_t dataBytes = static_cast<std::uint32_t>(total * kChannels * 2);
        auto put32 = [&](std::uint32_t v) { wav.write(reinterpret_cast<const char*>(&v), 4); };
        auto put16 = [&](std::uint16_t v) { wav.write(reinterpret_cast<const char*>(&v), 2); };
        wav.write("RIFF", 4);
        put32(36 + dataBytes);
        wav.write("WAVEfmt ", 8);
        put32(16);
        put16(1);
        put16(kChannels);
        put32(kRate);
        put32(kRate * kChannels * 2);
        put16(kChannels * 2);
        put16(16);
        wav.write("data", 4);
        put32(dataBytes);
        wav.write(reinterpret_cast<const char*>(samples.data()), dataBytes);
    }
    if (latency == "low") {
        Pa_Initialize();
        const PaDeviceInfo* info = Pa_GetDeviceInfo(Pa_GetDefaultOutputDevice());
        if (info) session.playback().SetOutputLatency(info->defaultLowOutputLatency);
        Pa_Terminate();
    } else if (!latency.empty()) {
        session.playback().SetOutputLatency(std::atof(latency.c_str()));
    }
    // As the editor does once a file is open: PortAudio starts, and the stream for the file's
    // format opens, ahead of the first play.
    session.playback().WarmUp(kRate, kChannels);

    std::printf("%.0f s of 44,100 Hz stereo through a private PulseAudio server (null sink), stream latency %s; "
                "load = %d processes spinning on %u cores\n",
                seconds, latency.empty() ? "default" : latency.c_str(), spinners, std::thread::hardware_concurrency());
    std::printf("%-13s %-5s %11s %5s %8s %8s %12s %8s %9s %7s %8s\n", "player", "load", "loadavg", "gaps", "missing",
                "head ms", "wall-dur ms", "Play ms", "start ms", "pos ms", "stop ms");
    const std::filesystem::path wav = work.path() / "selection.wav";
    for (const char* load : {"idle", "busy"}) {
        Spinners busy(std::string(load) == "busy" ? spinners : 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        PlayOurs(session, server, seconds, load);
        PlayAplay(wav, server, seconds, load);
        StopOurs(session, server, seconds, load);
        SeekOurs(session, server, seconds, load);
    }
    std::printf("gaps: silences or jumps inside the sound; missing: frames never heard (head included); head: lost "
                "at the start;\nwall-dur: from the play call to the reported end (aplay: its exit), minus the length;\nPlay: the call "
                "until it returns with the stream running; start: play call to the first sound heard;\npos: worst distance between a reported position and the frame heard then; "
                "stop: stop call to the last sound heard\n(a sound server may take a block ahead of the clock, so this "
                "can be below 0); the stopped run's missing frames are the rest after the stop;\nseek: the time from the seek call "
                "until the asked frame is heard (gaps: besides the jump itself).\n");
    return 0;
}
