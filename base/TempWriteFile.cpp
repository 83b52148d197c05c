#include "base/TempWriteFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <stdio.h>  // renameat2

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "base/ErrorText.h"
#include "base/FileHelpers.h"
#include "base/TempFileNames.h"
#include "base/WriteFaults.h"

namespace vt {

namespace {

// Tries this many fresh names before giving up on a folder full of collisions.
constexpr int kNameAttempts = 100;
// Numbered names tried for a file that replaces none, before the folder counts as full of them.
constexpr int kNumberedNameAttempts = 10000;

std::filesystem::path FolderOf(const std::filesystem::path& target) {
    return target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
}

// The file system has no unnamed files (or they are refused for this folder).
bool UnnamedFilesUnsupported(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

Status CannotCreate(const std::filesystem::path& target, int error) {
    return Status::Fail(ErrorKind::WriteFailed,
                        "cannot create a file in " + FolderOf(target).string() + ": " + std::strerror(error));
}

}  // namespace

TempWriteFile::TempWriteFile(TempWriteFile&& other) noexcept
    : fd_(std::move(other.fd_)),
      target_(std::move(other.target_)),
      tempPath_(std::move(other.tempPath_)),
      failed_(other.failed_),
      error_(other.error_),
      finished_(other.finished_) {
    other.tempPath_.clear();
}

TempWriteFile& TempWriteFile::operator=(TempWriteFile&& other) noexcept {
    if (this != &other) {
        Abandon();
        fd_ = std::move(other.fd_);
        target_ = std::move(other.target_);
        tempPath_ = std::move(other.tempPath_);
        failed_ = other.failed_;
        error_ = other.error_;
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
    error_ = 0;
    finished_ = false;
    const std::filesystem::path folder = FolderOf(target);
    RemoveStaleTempFiles(folder);

    // The mode argument goes through the umask, as for any create: the umask itself is
    // never read or changed, since it belongs to every thread at once.
    int fd = -1;
    if (!write_faults::UnnamedFilesRefused()) {
        fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd < 0 && !UnnamedFilesUnsupported(errno)) return CannotCreate(target, error_ = errno);
    }
    for (int attempt = 0; fd < 0 && attempt < kNameAttempts; ++attempt) {
        const std::filesystem::path name = FreshTempName(target);
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) tempPath_ = name;
        else if (errno != EEXIST) break;
    }
    if (fd < 0) return CannotCreate(target, error_ = errno);
    fd_ = UniqueFd(fd);
    // Held while we write, so that no other writer's clean-up takes the file for a leftover.
    ::flock(fd, LOCK_EX | LOCK_NB);
    return Status::Ok();
}

bool TempWriteFile::Write(const void* data, std::size_t size) {
    if (failed_ || !fd_.valid()) return false;
    if (!WriteFully(fd_.get(), data, size)) MarkFailed();
    return !failed_;
}

void TempWriteFile::MarkFailed() {
    if (!failed_ && error_ == 0) error_ = errno != 0 ? errno : EIO;
    failed_ = true;
}

Status TempWriteFile::Finish() {
    if (finished_) return Status::Ok();
    if (!fd_.valid()) return Status::Fail(ErrorKind::WriteFailed, "nothing to write to " + target_.string());
    // Closing a duplicate reports what the last close would (a network file system's delayed
    // write error) while the descriptor keeps the file, which may have no name yet, alive.
    const int probe = ::dup(fd_.get());
    const bool closed = probe >= 0 && ::close(probe) == 0 && !write_faults::CloseShouldFail();
    if (!closed && error_ == 0) error_ = errno != 0 ? errno : EIO;
    if (failed_ || !closed) {
        const std::string why(ErrnoText(error_));
        Abandon();
        return Status::Fail(ErrorKind::WriteFailed, CannotMessage("write", target_, why));
    }
    finished_ = true;
    return Status::Ok();
}

Status TempWriteFile::Commit() {
    if (Status s = Finish(); !s) return s;
    if (!MoveIntoPlace()) {
        error_ = errno;
        const std::string why(ErrnoText(error_));
        Abandon();
        return Status::Fail(ErrorKind::WriteFailed, CannotMessage("create", target_, why));
    }
    tempPath_.clear();
    fd_.reset();
    finished_ = false;
    return Status::Ok();
}

bool TempWriteFile::MoveIntoPlace() {
    if (write_faults::RenameShouldFail()) return false;
    if (tempPath_.empty()) {
        if (LinkTo(target_)) return true;
        // A link cannot replace a file: take a temporary name, then rename over the target.
        // Only between the two does the file have a name a crash could leave.
        if (errno != EEXIST || !LinkToFreshName()) return false;
    }
    return std::rename(tempPath_.c_str(), target_.c_str()) == 0;
}

Status TempWriteFile::CommitWithoutReplacing(const std::function<std::filesystem::path(int)>& nameFor,
                                            std::filesystem::path& placedAt) {
    if (Status s = Finish(); !s) return s;
    // The data reaches the disk before the file has a name, and the name before the caller
    // hears of it: what it then records as written survives a power cut.
    if (::fdatasync(fd_.get()) != 0) {
        error_ = errno;
        const std::string why(ErrnoText(error_));
        Abandon();
        return Status::Fail(ErrorKind::WriteFailed, CannotMessage("write", target_, why));
    }
    bool placed = false;
    for (int attempt = 1; attempt <= kNumberedNameAttempts && !placed; ++attempt) {
        target_ = nameFor(attempt);
        placed = PlaceAtNewName(target_);
        if (!placed && errno != EEXIST) break;
    }
    if (!placed) {
        error_ = errno;
        const std::string why(ErrnoText(error_));
        Abandon();
        return Status::Fail(ErrorKind::WriteFailed, CannotMessage("create", target_, why));
    }
    placedAt = target_;
    tempPath_.clear();
    fd_.reset();
    finished_ = false;
    // The file is whole and named; only its name may not outlive a power cut. It stays, and
    // the caller hears why it is not counted as written.
    if (!SyncFolder(FolderOf(target_))) {
        error_ = errno;
        return Status::Fail(ErrorKind::WriteFailed,
                            CannotMessage("flush the folder of", target_, ErrnoText(error_)));
    }
    return Status::Ok();
}

bool TempWriteFile::PlaceAtNewName(const std::filesystem::path& name) {
    if (write_faults::RenameShouldFail()) return false;
    if (tempPath_.empty()) return LinkTo(name);
    if (::renameat2(AT_FDCWD, tempPath_.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the no-replace rename: a hard link fails on a taken name too.
    if (::link(tempPath_.c_str(), name.c_str()) != 0) return false;
    ::unlink(tempPath_.c_str());
    return true;
}

bool TempWriteFile::LinkTo(const std::filesystem::path& name) const {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    // Without /proc the descriptor itself can be linked, given the capability to.
    return errno == ENOENT && ::linkat(fd_.get(), "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
}

bool TempWriteFile::LinkToFreshName() {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::filesystem::path name = FreshTempName(target_);
        if (LinkTo(name)) {
            tempPath_ = name;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

void TempWriteFile::Abandon() {
    fd_.reset();
    finished_ = false;
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
    }
}

}  // namespace vt
