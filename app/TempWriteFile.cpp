/*
 * Open makes a temporary file, Write fills it, Finish closes it and Commit renames it onto the
 * target. Write and close errors come together in Finish, which Commit runs first, so no rename
 * follows a failed write. A non-empty tempPath_ means this object still has a file to delete;
 * Abandon, shared by the error paths and the destructor, goes by that.
 */
#include "app/TempWriteFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "app/FileHelpers.h"
#include "app/WriteFaults.h"

namespace vt {

TempWriteFile::TempWriteFile(TempWriteFile&& other) noexcept
    : fd_(std::move(other.fd_)),
      target_(std::move(other.target_)),
      tempPath_(std::move(other.tempPath_)),
      failed_(other.failed_),
      writeErrno_(other.writeErrno_),
      finished_(other.finished_) {
    // A moved-from path may keep its text, and the other object's destructor would then unlink the
    // file now owned here.
    other.tempPath_.clear();
}

TempWriteFile& TempWriteFile::operator=(TempWriteFile&& other) noexcept {
    if (this != &other) {
        Abandon();
        fd_ = std::move(other.fd_);
        target_ = std::move(other.target_);
        tempPath_ = std::move(other.tempPath_);
        failed_ = other.failed_;
        writeErrno_ = other.writeErrno_;
        finished_ = other.finished_;
        other.tempPath_.clear();
    }
    return *this;
}

TempWriteFile::~TempWriteFile() { Abandon(); }

Status TempWriteFile::Open(const std::filesystem::path& target) {
    Abandon();
    target_ = target;
    failed_ = false;
    writeErrno_ = 0;
    finished_ = false;
    // For a target a/b.wav the pattern is a/.b.wav.XXXXXX; mkstemp replaces the X's in place.
    // Sharing the target's folder lets the later rename work within one file system.
    std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        return Status::Fail(ErrorKind::WriteFailed,
                            "cannot create a file in " + target.parent_path().string() + ": " + std::strerror(errno));
    }
    // mkstemp creates 0600; give the file the mode a plain create would.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    fd_ = UniqueFd(fd);
    tempPath_ = pattern;
    return Status::Ok();
}

bool TempWriteFile::Write(const void* data, std::size_t size) {
    if (failed_ || !fd_.valid()) return false;
    if (!WriteFully(fd_.get(), data, size)) MarkFailed();
    return !failed_;
}

Status TempWriteFile::Finish() {
    if (finished_) return Status::Ok();
    if (!fd_.valid()) return Status::Fail(ErrorKind::WriteFailed, "nothing to write to " + target_.string());
    const bool closed = fd_.close() && !write_faults::CloseShouldFail();
    if (failed_ || !closed) {
        // Taken before Abandon, whose unlink may change errno. A failed write comes first: its
        // saved errno is the original cause.
        const std::string why = std::strerror(failed_ ? writeErrno_ : errno);
        Abandon();
        return Status::Fail(ErrorKind::WriteFailed, "cannot write " + target_.string() + ": " + why);
    }
    finished_ = true;
    return Status::Ok();
}

Status TempWriteFile::Commit() {
    if (Status s = Finish(); !s) return s;
    if (std::rename(tempPath_.c_str(), target_.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        Abandon();
        return Status::Fail(ErrorKind::WriteFailed, "cannot create " + target_.string() + ": " + why);
    }
    tempPath_.clear();
    // With this cleared, a second Commit stops at Finish's descriptor check instead of renaming an
    // empty path.
    finished_ = false;
    return Status::Ok();
}

// Leaves target_ alone, since callers still name it in their messages afterwards.
void TempWriteFile::Abandon() {
    fd_.reset();
    finished_ = false;
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
    }
}

}  // namespace vt
