#pragma once
// The sound libraries' own messages. Each start of PortAudio probes every ALSA device and
// tries to reach a JACK server, and ALSA and JACK print what fails there (dozens of lines on a
// machine without a sound card or JACK). They are for diagnosing a device, not for the user's
// terminal: they go to a log file, or nowhere. The program reports a failure in one line.
//
// The file is $VELLUMTONE_AUDIO_LOG when that is set, else the one the front chose (the
// editor: its log folder), else the messages are dropped.

#include <filesystem>

namespace vt {

// Takes over ALSA's error handler and JACK's error and info functions. Called before each
// start of PortAudio; installs them once per process.
void RoutePlaybackDeviceMessages();

// The file the messages go to when $VELLUMTONE_AUDIO_LOG does not name one. The first file
// opened is kept for the life of the process; one grown past 1 MiB starts afresh.
void SetPlaybackDeviceLogFile(const std::filesystem::path& file);

// Where the messages go, empty when they are dropped: for the one line the user sees.
std::filesystem::path PlaybackDeviceLogFile();

}  // namespace vt
