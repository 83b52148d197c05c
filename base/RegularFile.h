#pragma once
// Opening a file for reading without ever waiting on what is not a file: a FIFO blocks an
// open until something writes to it, and a device or socket is no audio either.

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "base/Status.h"
#include "base/UniqueFd.h"

namespace vt {

// What a file of this mode is, in a message's words: "a FIFO", "a socket", "a folder" ...
std::string_view FileKindText(mode_t mode);
// The refusal of what is not a regular file: "<path> is a FIFO, not a regular file".
std::string NotRegularFileMessage(const std::filesystem::path& path, mode_t mode);

// Opens `path` read-only when it is a regular file; `extraFlags` adds O_NOFOLLOW where a link
// must not be followed. The open does not wait (O_NONBLOCK, cleared again before returning),
// and anything but a regular file is refused before a byte is read, with OpenFailed and a
// message naming the file and what it is ("x.mp3 is a FIFO, not a regular file"). `info`,
// when given, receives the open file's status.
Status OpenRegularFile(const std::filesystem::path& path, UniqueFd& fd, int extraFlags = 0,
                       struct stat* info = nullptr);

// Whether `path` names something that is there but is no regular file (a FIFO, a socket, a
// device, a folder; a link is followed). Looks without opening, so it never blocks: for a
// check on the UI thread before a file is taken.
bool IsThereButNotRegular(const std::filesystem::path& path);

}  // namespace vt
