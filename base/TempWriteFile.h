#pragma once
// Writes a file that gets its name only when every write and the close succeeded, so a failed
// write never leaves a partial file and never clobbers the target. Where the file system has
// unnamed files (O_TMPFILE) the data has no name until it is linked into place, so not even a
// crash leaves anything behind; elsewhere it is written under a temporary name beside the
// target (TempFileNames.h), locked while it is written, and a crashed writer's leftovers are
// removed when their folder is next written. Destroying an uncommitted file deletes it.
// The file's mode is the one a plain create gives (0666 less the umask).

#include <cstddef>
#include <filesystem>
#include <functional>

#include "base/Status.h"
#include "base/UniqueFd.h"

namespace vt {

class TempWriteFile {
public:
    TempWriteFile() = default;
    TempWriteFile(TempWriteFile&& other) noexcept;
    TempWriteFile& operator=(TempWriteFile&& other) noexcept;
    TempWriteFile(const TempWriteFile&) = delete;
    TempWriteFile& operator=(const TempWriteFile&) = delete;
    ~TempWriteFile();

    // Creates the file in the folder of `target`.
    Status Open(const std::filesystem::path& target);

    bool isOpen() const { return fd_.valid(); }
    int fd() const { return fd_.get(); }
    const std::filesystem::path& target() const { return target_; }

    // Appends bytes; after the first failure every later write fails too.
    bool Write(const void* data, std::size_t size);
    // Marks the file failed when bytes were written past it by other means (copy_file_range);
    // call it right after the failure, while errno still says why.
    void MarkFailed();
    bool failed() const { return failed_; }
    // The errno of the first failure since Open (a write, the close or the move into place),
    // or 0.
    int error() const { return error_; }

    // Checks every write and what the close reports; the file keeps no name yet (or its
    // temporary one). On failure the file is removed.
    Status Finish();
    // Finishes if needed and gives the file the target's name, replacing a file there
    // atomically. On failure the file is removed and the target is untouched.
    Status Commit();
    // Finishes if needed and gives the file the first of `nameFor(1)`, `nameFor(2)` ... that
    // no file (nor link) has, never replacing one: each try is one atomic link or rename that
    // fails when the name is taken, so no other writer can slip in between a check and the
    // write. `placedAt` receives the name taken. The data is flushed to the disk before the
    // file is named and the folder after, so a file reported written survives a power cut.
    // On failure the file is removed, except when only the folder's flush failed: the whole
    // file then stays at `placedAt` and the status says why it does not count.
    Status CommitWithoutReplacing(const std::function<std::filesystem::path(int)>& nameFor,
                                  std::filesystem::path& placedAt);
    // Removes the file.
    void Abandon();

private:
    // Gives the finished file the target's name; false with errno set on failure.
    bool MoveIntoPlace();
    // Links the unnamed file to `name`, which must not exist.
    bool LinkTo(const std::filesystem::path& name) const;
    bool LinkToFreshName();
    // Gives the finished file `name` unless a file has it; false with errno set (EEXIST: taken).
    bool PlaceAtNewName(const std::filesystem::path& name);

    UniqueFd fd_;
    std::filesystem::path target_;
    std::filesystem::path tempPath_;  // empty while the file is unnamed
    bool failed_ = false;
    int error_ = 0;
    bool finished_ = false;
};

}  // namespace vt
