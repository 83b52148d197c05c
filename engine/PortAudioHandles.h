#pragma once
// Owners for PortAudio's library initialisation and for an open stream.

#include <portaudio.h>

#include <memory>

#include "engine/PlaybackDeviceLog.h"

namespace vt {

// Pa_Initialize for the life of the object; Pa_Terminate only if the initialisation succeeded,
// so the library's count of users stays balanced. The device libraries' messages are routed
// away from the terminal before PortAudio probes the devices.
class PortAudioLibrary {
public:
    PortAudioLibrary() : error_((RoutePlaybackDeviceMessages(), Pa_Initialize())) {}
    ~PortAudioLibrary() {
        if (error_ == paNoError) Pa_Terminate();
    }
    PortAudioLibrary(const PortAudioLibrary&) = delete;
    PortAudioLibrary& operator=(const PortAudioLibrary&) = delete;

    bool ok() const { return error_ == paNoError; }
    PaError error() const { return error_; }

private:
    PaError error_;
};

// The process's PortAudio, initialised on first use and kept between playbacks: starting
// PortAudio probes every ALSA device and the JACK server, which takes tens of milliseconds on
// an idle machine and most of a second on a busy one, and would come before every sound.
// `fresh` starts it anew (a device that could not be opened may have come or gone since the
// probe) when no other holder uses it. Thread-safe; returns a library whose ok() may be false.
std::shared_ptr<PortAudioLibrary> SharedPortAudio(bool fresh);

// Closing a stream that still runs aborts it first.
struct PaStreamCloser {
    void operator()(PaStream* stream) const { Pa_CloseStream(stream); }
};
using PaStreamPtr = std::unique_ptr<PaStream, PaStreamCloser>;

}  // namespace vt
