#include "engine/PlaybackDeviceLog.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <jack/jack.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "base/PinnedFolder.h"

namespace vt {

namespace {

constexpr off_t kMaxLogBytes = 1 << 20;
constexpr const char* kLogVariable = "VELLUMTONE_AUDIO_LOG";

// The open log, or -1. The libraries may call from any of their threads, also while the
// process exits (JACK's static objects), so the first file opened stays open for the life of
// the process. Each message is one write of one line to a file opened for appending.
std::atomic<int> logFd{-1};
std::mutex openMutex;
std::filesystem::path logPath;  // written once, before logFd

void OpenLog(const std::filesystem::path& file) {
    std::lock_guard lock(openMutex);
    if (logFd.load() >= 0) return;
    // A missing folder is made private (the log folder of the user folder); one that cannot be
    // made shows as a failed open.
    ::mkdir(file.parent_path().c_str(), 0700);
    // The size is read from the file opened (never through a link), so only that file is cut back.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > kMaxLogBytes) {
        [[maybe_unused]] const int cut = ::ftruncate(fd, 0);
    }
    logPath = file;
    logFd.store(fd);
}

void WriteLine(const char* source, const char* text) {
    const int fd = logFd.load();
    if (fd < 0) return;
    char line[1024];
    const int length = std::snprintf(line, sizeof line, "%s: %s\n", source, text);
    if (length <= 0) return;
    const std::size_t size = std::min(static_cast<std::size_t>(length), sizeof line - 1);
    line[size - 1] = '\n';  // a cut message still ends its line
    [[maybe_unused]] const ssize_t written = ::write(fd, line, size);
}

void AlsaMessage(const char* file, int line, const char* function, int err, const char* format, ...) {
    char text[768];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    char located[960];
    std::snprintf(located, sizeof located, "%s:%d (%s) %s%s%s", file, line, function, text, err ? ": " : "",
                  err ? snd_strerror(err) : "");
    WriteLine("ALSA", located);
}

void JackMessage(const char* text) { WriteLine("JACK", text); }

}  // namespace

void RoutePlaybackDeviceMessages() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        snd_lib_error_set_handler(&AlsaMessage);
        jack_set_error_function(&JackMessage);
        jack_set_info_function(&JackMessage);
        if (const char* file = std::getenv(kLogVariable); file && *file) OpenLog(file);
    });
}

void SetPlaybackDeviceLogFile(const std::filesystem::path& file) {
    if (const char* chosen = std::getenv(kLogVariable); chosen && *chosen) return;
    OpenLog(file);
}

std::filesystem::path PlaybackDeviceLogFile() {
    std::lock_guard lock(openMutex);
    return logPath.empty() ? logPath : std::filesystem::path(ShownPath(logPath));
}

}  // namespace vt
