#pragma once
// A paced sound device for playback tests: a private PulseAudio server with one null sink,
// reached through ALSA's pulse plug-in, and a recording of what the sink played (its monitor,
// taken with parec). Unlike ALSA's file device, the sink takes samples at the speed of sound,
// so a stream closed before its last buffer has played loses that buffer here too.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/ScopedTempFolder.h"
#include "tests/support/ChildProcess.h"

namespace vt::test {

// Which program speaks PulseAudio's protocol: PulseAudio itself, or PipeWire with its
// PulseAudio server and session manager (what newer desktops run).
enum class SoundServer { PulseAudio, PipeWire };

class PrivatePulseServer {
public:
    // Starts the server, whose sink runs at `rate` with `channels`, in a private folder that
    // also holds a HOME whose .asoundrc makes the pulse plug-in ALSA's default device.
    PrivatePulseServer(int rate, int channels, SoundServer kind = SoundServer::PulseAudio);
    ~PrivatePulseServer();  // stops the server's processes, the last started first
    PrivatePulseServer(const PrivatePulseServer&) = delete;
    PrivatePulseServer& operator=(const PrivatePulseServer&) = delete;

    // Empty when the server runs, else why it does not (with the server's own log).
    const std::string& error() const { return error_; }
    // The server's programs are not installed: a reason to skip rather than a failure.
    bool missing() const { return missing_; }
    const std::filesystem::path& home() const { return home_; }
    // The PULSE_SERVER value that reaches it.
    std::string address() const { return "unix:" + socket_.string(); }
    // "NAME=value" entries a client process needs besides address().
    std::vector<std::string> ClientEnvironment() const;
    int rate() const { return rate_; }
    int channels() const { return channels_; }

private:
    ScopedTempFolder folder_{"vt-pulse"};
    std::filesystem::path home_;
    std::filesystem::path socket_;
    int rate_;
    int channels_;
    void StartPulseAudio();
    void StartPipeWire();

    // The server's processes, stopped last first.
    std::vector<std::unique_ptr<BackgroundProcess>> server_;
    std::string error_;
    bool missing_ = false;
};

// Records the server's sink from construction until Stop.
class SinkRecording {
public:
    explicit SinkRecording(const PrivatePulseServer& server);
    SinkRecording(const SinkRecording&) = delete;
    SinkRecording& operator=(const SinkRecording&) = delete;

    // Waits until the recorder delivers sound (silence while nothing plays); false if it never does.
    bool WaitStarted();
    // Waits until `seconds` more have been recorded than so far, so that everything played
    // before this call has reached the recording; then stops the recorder and returns the
    // samples, silence included.
    std::vector<std::int16_t> StopAfter(double seconds);

private:
    std::int64_t RecordedBytes() const;
    bool WaitForBytes(std::int64_t bytes);

    const PrivatePulseServer& server_;
    std::filesystem::path file_;
    std::unique_ptr<BackgroundProcess> recorder_;
};

}  // namespace vt::test
