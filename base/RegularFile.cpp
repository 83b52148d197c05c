/*
 * Opens a path for reading and lets only a regular file through, judging the type on the open
 * descriptor rather than on the path. When the open itself fails, a second look at the path
 * decides between naming the kind of file and giving the system's reason. The caller's descriptor
 * is set only after the last check has passed.
 */
#include "base/RegularFile.h"

#include <fcntl.h>

#include <cerrno>

#include "base/ErrorText.h"

namespace vt {

namespace {

Status NotRegular(const std::filesystem::path& path, mode_t mode) {
    return Status::Fail(ErrorKind::OpenFailed, NotRegularFileMessage(path, mode));
}

}  // namespace

std::string_view FileKindText(mode_t mode) {
    if (S_ISREG(mode)) return "a regular file";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "an unknown kind of file";
}

std::string NotRegularFileMessage(const std::filesystem::path& path, mode_t mode) {
    return path.string() + " is " + std::string(FileKindText(mode)) + ", not a regular file";
}

Status OpenRegularFile(const std::filesystem::path& path, UniqueFd& fd, int extraFlags, struct stat* info) {
    // Emptied first, so after a failure the caller holds no descriptor, not even an earlier one.
    fd.reset();
    UniqueFd opened(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | extraFlags));
    struct stat st {};
    if (!opened.valid()) {
        // A socket cannot be opened at all, a link not under O_NOFOLLOW: say what it is.
        const int error = errno;
        // Under O_NOFOLLOW a link to a regular file must be reported as a link; stat would see the
        // file behind it and leave only the bare open error.
        const int looked = (extraFlags & O_NOFOLLOW) != 0 ? ::lstat(path.c_str(), &st) : ::stat(path.c_str(), &st);
        if (looked == 0 && !S_ISREG(st.st_mode)) return NotRegular(path, st.st_mode);
        // The look above may have overwritten errno.
        errno = error;
        return Status::Fail(ErrorKind::OpenFailed, CannotMessage("open", path, ErrnoText(error)));
    }
    if (::fstat(opened.get(), &st) != 0) {
        return Status::Fail(ErrorKind::OpenFailed, CannotMessage("open", path, ErrnoText()));
    }
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return NotRegular(path, st.st_mode);
    }
    const int flags = ::fcntl(opened.get(), F_GETFL);
    if (flags < 0 || ::fcntl(opened.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return Status::Fail(ErrorKind::OpenFailed, CannotMessage("open", path, ErrnoText()));
    }
    if (info) *info = st;
    fd = std::move(opened);
    return Status::Ok();
}

bool IsThereButNotRegular(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

}  // namespace vt
