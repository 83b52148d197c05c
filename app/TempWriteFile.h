#pragma once
// Writes a file under a temporary name in its target folder and renames it into place only
// when every write and the close succeeded, so a failed write never leaves a partial file
// and never clobbers the target. Destroying an uncommitted file deletes it.

#include <cerrno>
#include <cstddef>
#include <filesystem>

#include "app/Status.h"
#include "app/UniqueFd.h"

namespace vt {

class TempWriteFile {
public:
    TempWriteFile() = default;
    TempWriteFile(TempWriteFile&& other) noexcept;
    TempWriteFile& operator=(TempWriteFile&& other) noexcept;
    TempWriteFile(const TempWriteFile&) = delete;
    TempWriteFile& operator=(const TempWriteFile&) = delete;
    ~TempWriteFile();

    // Creates the temporary file beside `target`.
    Status Open(const std::filesystem::path& target);

    bool isOpen() const { return fd_.valid(); }
    int fd() const { return fd_.get(); }
    const std::filesystem::path& target() const { return target_; }
    const std::filesystem::path& tempPath() const { return tempPath_; }

    // Appends bytes; after the first failure every later write fails too.
    bool Write(const void* data, std::size_t size);
    // Marks the file failed when bytes were written past it by other means (copy_file_range);
    // call it right after the failure, while errno still says why.
    void MarkFailed() {
        if (!failed_) writeErrno_ = errno != 0 ? errno : EIO;
        failed_ = true;
    }
    bool failed() const { return failed_; }

    // Closes and checks every write and the close; the file keeps its temporary name.
    // On failure the temporary file is removed.
    Status Finish();
    // Finishes if needed and renames onto the target, replacing it atomically. On failure
    // the temporary file is removed and the target is untouched.
    Status Commit();
    // Removes the temporary file.
    void Abandon();

private:
    UniqueFd fd_;
    std::filesystem::path target_;
    std::filesystem::path tempPath_;
    bool failed_ = false;
    int writeErrno_ = 0;
    bool finished_ = false;
};

}  // namespace vt
