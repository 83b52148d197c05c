#include "base/LockedWorkFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "base/ErrorText.h"

namespace vt {

namespace {

constexpr int kSuffixLength = 6;
constexpr int kNameTries = 100;

std::string RandomSuffix() {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[kSuffixLength] = {};
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(std::rand());
    }
    std::string suffix;
    for (const unsigned char byte : bytes) suffix += kLetters[byte % (sizeof kLetters - 1)];
    return suffix;
}

bool IsSuffix(const std::string& text) {
    if (text.size() != kSuffixLength) return false;
    for (const char c : text) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

// "<prefix>-XXXXXX", or ".<prefix>-XXXXXX.new" while it is being made.
bool IsWorkFolderName(const std::string& name, const std::string& prefix) {
    const std::string made = prefix + "-";
    if (name.size() == made.size() + kSuffixLength && name.compare(0, made.size(), made) == 0) {
        return IsSuffix(name.substr(made.size()));
    }
    const std::string making = "." + made;
    const std::string end = ".new";
    return name.size() == making.size() + kSuffixLength + end.size() && name.compare(0, making.size(), making) == 0 &&
           name.compare(name.size() - end.size(), end.size(), end) == 0 &&
           IsSuffix(name.substr(making.size(), kSuffixLength));
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

std::filesystem::path LockedWorkFolder::Base() {
    const char* base = std::getenv("TMPDIR");
    return base && *base ? base : "/tmp";
}

void SweepStaleWorkFolders(int parent, const std::string& prefix) {
    for (const std::string& name : NamesInFolder(parent)) {
        if (!IsWorkFolderName(name, prefix)) continue;
        struct stat entry {};
        if (::fstatat(parent, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(entry.st_mode) ||
            entry.st_uid != ::geteuid()) {
            continue;
        }
        const UniqueFd folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat opened {};
        if (!folder.valid() || ::fstat(folder.get(), &opened) != 0 || !SameFile(entry, opened)) continue;
        // Held by a live process: its folder. The lock stays taken while this one goes.
        if (::flock(folder.get(), LOCK_EX | LOCK_NB) != 0) continue;
        RemoveTreeAt(parent, name);
    }
}

Status LockedWorkFolder::Make(const std::string& prefix) {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::absolute(Base(), ec);
    if (ec) return Status::Fail(ErrorKind::OpenFailed, CannotMessage("use", Base(), ec.message()));
    if (Status s = OpenCheckedPath(base, SharedFolder::StickyAllowed, false, parent_); !s) return s;
    SweepStaleWorkFolders(parent_.get(), prefix);
    // The folder is made and locked under a name of its own, and only then given its name, so a
    // sweep by another start never takes a working folder for a stale one. A folder a killed
    // start left under the first name is swept as well; should a sweep take this start's
    // folder before it is locked, the start makes another.
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        const std::string suffix = RandomSuffix();
        const std::string making = "." + prefix + "-" + suffix + ".new";
        const std::string name = prefix + "-" + suffix;
        if (::mkdirat(parent_.get(), making.c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;
            return Status::Fail(ErrorKind::WriteFailed, CannotMessage("create a working folder in", base, ErrnoText()));
        }
        PinnedFolder made;
        if (Status s = PinnedFolder::OpenPrivate(parent_.get(), making, base / name, false, made); !s) {
            struct stat left {};
            if (::fstatat(parent_.get(), making.c_str(), &left, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) continue;
            ::unlinkat(parent_.get(), making.c_str(), AT_REMOVEDIR);
            return s;
        }
        if (::flock(made.fd(), LOCK_EX | LOCK_NB) != 0) continue;  // a sweep holds it and removes it
        if (::renameat2(parent_.get(), making.c_str(), parent_.get(), name.c_str(), RENAME_NOREPLACE) != 0) {
            const int error = errno;
            if (error == ENOENT) continue;  // swept before it was locked
            ::unlinkat(parent_.get(), making.c_str(), AT_REMOVEDIR);
            if (error == EEXIST) continue;
            return Status::Fail(ErrorKind::WriteFailed, CannotMessage("create a working folder in", base, ErrnoText(error)));
        }
        name_ = name;
        folder_ = std::move(made);
        return Status::Ok();
    }
    return Status::Fail(ErrorKind::WriteFailed, CannotMessage("create a working folder in", base, "every name tried was taken"));
}

LockedWorkFolder::~LockedWorkFolder() {
    if (!folder_.valid()) return;
    // Everything in it goes through the held descriptor; its name in the parent goes only while
    // it still names this folder.
    for (const std::string& name : NamesInFolder(folder_.fd())) {
        if (name != "." && name != "..") RemoveTreeAt(folder_.fd(), name);
    }
    struct stat held {};
    struct stat named {};
    if (::fstat(folder_.fd(), &held) == 0 && ::fstatat(parent_.get(), name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(held, named)) {
        ::unlinkat(parent_.get(), name_.c_str(), AT_REMOVEDIR);
    }
}

}  // namespace vt
