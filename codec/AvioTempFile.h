#pragma once
// FFmpeg output I/O over a file written under a temporary name beside its target and renamed
// into place only when every write succeeded. Until Commit succeeds the target is untouched,
// and destroying the object removes the temporary file, so a failed encode leaves nothing.

#include <cstdint>
#include <filesystem>
#include <functional>

#include "base/Status.h"
#include "base/TempWriteFile.h"
#include "codec/FfmpegPtr.h"

namespace vt {

class AvioTempFile {
public:
    AvioTempFile() = default;
    // FFmpeg holds a pointer to this object.
    AvioTempFile(const AvioTempFile&) = delete;
    AvioTempFile& operator=(const AvioTempFile&) = delete;

    Status Open(const std::filesystem::path& target);

    // Seekable, so muxers can go back and finish their headers.
    AVIOContext* io() const { return io_.get(); }

    // A write has failed (disk full, file size limit, I/O error).
    bool writeFailed() const { return writeErrno_ != 0; }
    // The failure to report for a failed write.
    Status WriteError() const;

    // Flushes FFmpeg's buffer, checks every write, closes and renames onto the target.
    Status Commit();
    // The same, placed at the first name of `nameFor` that is free (TempWriteFile).
    Status CommitWithoutReplacing(const std::function<std::filesystem::path(int)>& nameFor,
                                  std::filesystem::path& placedAt);

private:
    Status Flush();
    static int WritePacket(void* opaque, std::uint8_t* data, int size);
    static std::int64_t Seek(void* opaque, std::int64_t offset, int whence);

    TempWriteFile file_;
    AvIoContextPtr io_;
    int writeErrno_ = 0;
};

}  // namespace vt
