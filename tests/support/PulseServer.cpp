#include "tests/support/PulseServer.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "base/UniqueFd.h"
#include "tests/support/TestSupport.h"

namespace vt::test {

namespace {

constexpr const char* kSink = "vt_test";
// Bounds on waiting for the server and the recorder; reached only when something is broken.
constexpr auto kStartLimit = std::chrono::seconds(30);
constexpr auto kPollInterval = std::chrono::milliseconds(20);

bool Accepts(const std::filesystem::path& socketPath) {
    UniqueFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    return probe.valid() && ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

// Polls `ready` until it holds or the start limit passes.
template <typename Ready>
bool WaitUntil(Ready ready) {
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(kPollInterval);
    }
    return true;
}

// `program` run through env(1) with `environment` added.
std::vector<std::string> WithEnvironment(std::vector<std::string> environment, std::vector<std::string> program) {
    environment.insert(environment.begin(), "/usr/bin/env");
    environment.insert(environment.end(), program.begin(), program.end());
    return environment;
}

}  // namespace

PrivatePulseServer::PrivatePulseServer(int rate, int channels, SoundServer kind)
    : home_(folder_.path() / "home"),
      socket_(kind == SoundServer::PipeWire ? folder_.path() / "pulse" / "native" : folder_.path() / "native"),
      rate_(rate),
      channels_(channels) {
    std::filesystem::create_directories(home_);
    std::ofstream(home_ / ".asoundrc") << "pcm.!default { type pulse }\nctl.!default { type pulse }\n";
    if (kind == SoundServer::PipeWire) {
        StartPipeWire();
    } else {
        StartPulseAudio();
    }
}

void PrivatePulseServer::StartPulseAudio() {
    if (!std::filesystem::exists("/usr/bin/pulseaudio") || !std::filesystem::exists("/usr/bin/parec")) {
        error_ = "pulseaudio and parec are not installed (tools/install-deps.sh installs them)";
        missing_ = true;
        return;
    }
    const std::filesystem::path log = folder_.path() / "server.log";
    // A user's server, also when the tests run as root; it loads only the sink and its socket.
    server_.push_back(std::make_unique<BackgroundProcess>(WithEnvironment(
        ClientEnvironment(),
        {"pulseaudio", "--system=false", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=false",
         "--log-target=file:" + log.string(),
         "--load=module-null-sink sink_name=" + std::string(kSink) + " rate=" + std::to_string(rate_) +
             " channels=" + std::to_string(channels_),
         "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket_.string()})));
    if (!server_.back()->startFailure().empty()) {
        error_ = "cannot start pulseaudio: " + server_.back()->startFailure();
    } else if (!WaitUntil([this] { return Accepts(socket_); })) {
        error_ = "the private PulseAudio server did not start:\n" + ReadText(log);
    }
}

// PipeWire, its session manager and its PulseAudio server, each started the way a desktop
// session starts them but without systemd: on a private session bus of their own, writing to
// one log. The sink is made through the PulseAudio protocol, as a user's tool would.
void PrivatePulseServer::StartPipeWire() {
    for (const char* program : {"/usr/bin/pipewire", "/usr/bin/pipewire-pulse", "/usr/bin/wireplumber",
                                "/usr/bin/dbus-daemon", "/usr/bin/pactl", "/usr/bin/parec", "/usr/bin/pacat"}) {
        if (!std::filesystem::exists(program)) {
            error_ = std::string(program) + " is not installed (tools/install-deps.sh installs it)";
            missing_ = true;
            return;
        }
    }
    // The graph runs at the sink's rate, so nothing is resampled on the way and the monitor
    // holds the very samples played; and in cycles of 2,048 frames whatever its clients ask
    // (the recorder asks for 10 ms), so a busy machine that wakes the graph late does not
    // break the recording.
    const std::filesystem::path conf = home_ / ".config" / "pipewire" / "pipewire.conf.d";
    std::filesystem::create_directories(conf);
    std::ofstream(conf / "10-rate.conf") << "context.properties = { default.clock.rate = " << rate_
                                         << " default.clock.allowed-rates = [ " << rate_ << " ]"
                                         << " default.clock.quantum = 2048 default.clock.min-quantum = 2048 }\n";
    const std::filesystem::path log = folder_.path() / "server.log";
    const std::string bus = "unix:path=" + (folder_.path() / "bus").string();
    std::vector<std::string> environment = ClientEnvironment();
    environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus);
    environment.push_back("PULSE_RUNTIME_PATH=" + socket_.parent_path().string());
    environment.push_back("DISABLE_RTKIT=1");
    // exec keeps the program's process id, so stopping the process stops the program.
    auto start = [&](const std::string& command) {
        server_.push_back(std::make_unique<BackgroundProcess>(
            WithEnvironment(environment, {"/bin/sh", "-c", "exec " + command + " >>'" + log.string() + "' 2>&1"})));
        return server_.back()->startFailure().empty();
    };
    // Each waits for the one before it to listen: a session manager or a PulseAudio server
    // started before PipeWire's socket is there gives up at once ("Host is down"), and without
    // the session manager no stream is ever linked to the sink.
    const bool started = start("dbus-daemon --session --nofork --nopidfile --address=" + bus) &&
                         WaitUntil([&] { return Accepts(folder_.path() / "bus"); }) && start("pipewire") &&
                         WaitUntil([&] { return Accepts(folder_.path() / "pipewire-0"); }) &&
                         start("wireplumber") && start("pipewire-pulse");
    if (!started || !WaitUntil([this] { return Accepts(socket_); })) {
        error_ = "the private PipeWire server did not start:\n" + ReadText(log);
        return;
    }
    const ChildResult sink = RunChild({"/usr/bin/pactl", "load-module", "module-null-sink",
                                       "sink_name=" + std::string(kSink), "rate=" + std::to_string(rate_),
                                       "channels=" + std::to_string(channels_)},
                                      ClientEnvironment(), 30);
    if (!sink.exited || sink.exitCode != 0) {
        error_ = "PipeWire refused the null sink: " + sink.output;
        return;
    }
    // The session manager has taken the sink once it made it the default: streams reach it.
    const bool taken = WaitUntil([this] {
        const ChildResult fallback = RunChild({"/usr/bin/pactl", "get-default-sink"}, ClientEnvironment(), 30);
        return fallback.exited && fallback.exitCode == 0 && fallback.output.rfind(kSink, 0) == 0;
    });
    if (!taken) {
        error_ = "PipeWire's session manager did not take the null sink:\n" + ReadText(log);
        return;
    }
    // PipeWire runs a sink only while something plays into it: idle, its monitor delivers
    // nothing, and a recording started then may never start. So a stream of zeros plays into
    // it for the server's whole life. Mixed with the sound under test it changes no sample.
    server_.push_back(std::make_unique<BackgroundProcess>(WithEnvironment(
        ClientEnvironment(), {"pacat", "--playback", "--raw", "--format=s16le", "--rate=" + std::to_string(rate_),
                              "--channels=" + std::to_string(channels_), "--device=" + std::string(kSink),
                              "--stream-name=vt-keep-running", "/dev/zero"})));
    if (!server_.back()->startFailure().empty()) error_ = "cannot start pacat: " + server_.back()->startFailure();
}

PrivatePulseServer::~PrivatePulseServer() {
    while (!server_.empty()) server_.pop_back();
}

std::vector<std::string> PrivatePulseServer::ClientEnvironment() const {
    const std::string runtime = folder_.path().string();
    return {"HOME=" + home_.string(), "XDG_RUNTIME_DIR=" + runtime, "PULSE_RUNTIME_PATH=" + runtime,
            "PULSE_STATE_PATH=" + runtime, "PULSE_SERVER=" + address()};
}

SinkRecording::SinkRecording(const PrivatePulseServer& server)
    : server_(server), file_(server.home() / "sink.raw") {
    std::filesystem::remove(file_);
    // A short latency hands the sound over as it plays rather than in seconds-long blocks.
    recorder_ = std::make_unique<BackgroundProcess>(WithEnvironment(
        server.ClientEnvironment(),
        {"parec", "--raw", "--format=s16le", "--rate=" + std::to_string(server.rate()),
         "--channels=" + std::to_string(server.channels()), "--latency-msec=10",
         "--device=" + std::string(kSink) + ".monitor", file_.string()}));
}

std::int64_t SinkRecording::RecordedBytes() const {
    std::error_code ignored;
    const auto size = std::filesystem::file_size(file_, ignored);
    return ignored ? 0 : static_cast<std::int64_t>(size);
}

bool SinkRecording::WaitForBytes(std::int64_t bytes) {
    return WaitUntil([&] { return RecordedBytes() >= bytes; });
}

bool SinkRecording::WaitStarted() { return WaitForBytes(1); }

std::vector<std::int16_t> SinkRecording::StopAfter(double seconds) {
    const auto more = static_cast<std::int64_t>(seconds * server_.rate()) * server_.channels() * 2;
    WaitForBytes(RecordedBytes() + more);
    recorder_.reset();
    return ReadPcm(file_);
}

}  // namespace vt::test
