#include "base/PinnedFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

#include "base/ErrorText.h"

namespace vt {

namespace {

constexpr std::string_view kAnchorPrefix = "/proc/self/fd/";

// Which real folder each held descriptor stands for, so messages show the folder the user knows.
// Never destroyed: folders held in static objects are let go while the process exits.
std::mutex shownMutex;
std::map<int, std::filesystem::path>& ShownFolders() {
    static auto* folders = new std::map<int, std::filesystem::path>;
    return *folders;
}

Status Refusal(const std::filesystem::path& folder, std::string_view reason) {
    return Status::Fail(ErrorKind::OpenFailed, CannotMessage("use", WithoutTrailingSlash(folder), reason));
}

// Why `name` in `parent` could not be opened as a folder: a link is named as such.
Status OpenFailure(int parent, const std::string& name, const std::filesystem::path& shown, int error) {
    struct stat st {};
    if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
        return Refusal(shown, "it is a symbolic link");
    }
    return Refusal(shown, ErrnoText(error));
}

// A folder on the way to a private one: root's or this user's, and no one else can rename
// what is in it (nobody else may write it, or it is sticky where that is allowed).
Status CheckOnTheWay(int fd, const std::filesystem::path& shown, SharedFolder rule) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return Refusal(shown, ErrnoText());
    if (st.st_uid != 0 && st.st_uid != ::geteuid()) return Refusal(shown, "it belongs to another user");
    const bool othersWrite = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    const bool sticky = (st.st_mode & S_ISVTX) != 0;
    if (othersWrite && (rule == SharedFolder::Refused || !sticky)) return Refusal(shown, "it is writable by other users");
    return Status::Ok();
}

UniqueFd OpenChildFolder(int parent, const char* name) {
    return UniqueFd(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The descriptor of an anchored path "/proc/self/fd/<fd>[/]", or -1.
int AnchorOf(const std::string& text, std::size_t* rest = nullptr) {
    if (text.compare(0, kAnchorPrefix.size(), kAnchorPrefix) != 0) return -1;
    std::size_t at = kAnchorPrefix.size();
    int fd = 0;
    const std::size_t digits = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - digits < 9) fd = fd * 10 + (text[at++] - '0');
    if (at == digits || (at < text.size() && text[at] != '/')) return -1;
    if (rest) *rest = at;
    return fd;
}

}  // namespace

std::vector<std::string> NamesInFolder(int folder) {
    std::vector<std::string> names;
    DIR* listing = ::fdopendir(::dup(folder));
    if (!listing) return names;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(listing);
    return names;
}

std::string WithoutTrailingSlash(const std::filesystem::path& folder) {
    std::string text = folder.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

Status OpenCheckedPath(const std::filesystem::path& folder, SharedFolder last, bool create, UniqueFd& out) {
    if (!folder.is_absolute()) return Refusal(folder, "it is not an absolute path");
    // Links on the way are resolved first, so the folders they lead to are the ones checked.
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::weakly_canonical(folder, ec);
    if (ec) return Refusal(folder, ec.message());
    std::vector<std::string> parts;
    for (const auto& part : real.relative_path()) {
        if (!part.empty()) parts.push_back(part.string());
    }
    UniqueFd at(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!at.valid()) return Refusal("/", ErrnoText());
    std::filesystem::path walked = "/";
    if (Status s = CheckOnTheWay(at.get(), walked, parts.empty() ? last : SharedFolder::StickyAllowed); !s) return s;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const char* name = parts[i].c_str();
        walked /= parts[i];
        UniqueFd next = OpenChildFolder(at.get(), name);
        if (!next.valid() && errno == ENOENT && create) {
            if (::mkdirat(at.get(), name, 0700) != 0 && errno != EEXIST) {
                return Status::Fail(ErrorKind::WriteFailed, CannotMessage("create", walked, ErrnoText()));
            }
            next = OpenChildFolder(at.get(), name);
        }
        // A link here was put in place after the resolution above: never followed.
        if (!next.valid()) return OpenFailure(at.get(), parts[i], walked, errno);
        const SharedFolder rule = i + 1 == parts.size() ? last : SharedFolder::StickyAllowed;
        if (Status s = CheckOnTheWay(next.get(), walked, rule); !s) return s;
        at = std::move(next);
    }
    out = std::move(at);
    return Status::Ok();
}

PinnedFolder::PinnedFolder(UniqueFd fd, std::filesystem::path shown) : fd_(std::move(fd)), shown_(std::move(shown)) {
    if (!shown_.empty() && shown_.string().back() != '/') shown_ /= "";
    if (!fd_.valid()) return;
    std::lock_guard lock(shownMutex);
    ShownFolders()[fd_.get()] = shown_;
}

PinnedFolder::PinnedFolder(PinnedFolder&& other) noexcept
    : fd_(std::move(other.fd_)), shown_(std::move(other.shown_)) {}

PinnedFolder& PinnedFolder::operator=(PinnedFolder&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::move(other.fd_);
        shown_ = std::move(other.shown_);
    }
    return *this;
}

PinnedFolder::~PinnedFolder() { Close(); }

void PinnedFolder::Close() {
    if (!fd_.valid()) return;
    {
        std::lock_guard lock(shownMutex);
        ShownFolders().erase(fd_.get());
    }
    fd_.reset();
}

Status PinnedFolder::OpenPrivate(int parent, const std::string& name, const std::filesystem::path& shown, bool create,
                                 PinnedFolder& out) {
    if (create && ::mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST) {
        return Status::Fail(ErrorKind::WriteFailed, CannotMessage("create", WithoutTrailingSlash(shown), ErrnoText()));
    }
    UniqueFd fd = OpenChildFolder(parent, name.c_str());
    if (!fd.valid()) return OpenFailure(parent, name, shown, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return Refusal(shown, ErrnoText());
    if (st.st_uid != ::geteuid()) return Refusal(shown, "it belongs to another user");
    // A folder made by an older version under the umask keeps others out from now on.
    if ((st.st_mode & 07777) != 0700 && ::fchmod(fd.get(), 0700) != 0) {
        return Status::Fail(ErrorKind::WriteFailed, CannotMessage("make private", WithoutTrailingSlash(shown), ErrnoText()));
    }
    out = PinnedFolder(std::move(fd), shown);
    return Status::Ok();
}

Status PinnedFolder::OpenPrivateChild(const std::string& name, bool create, PinnedFolder& out) const {
    return OpenPrivate(fd_.get(), name, shown_ / name, create, out);
}

std::filesystem::path PinnedFolder::anchored() const {
    return std::string(kAnchorPrefix) + std::to_string(fd_.get()) + "/";
}

void PinnedFolder::RemoveFiles(const std::function<bool(const std::string& name)>& keep) const {
    RemoveFilesAt(fd_.get(), keep);
}

void RemoveFilesAt(int folder, const std::function<bool(const std::string& name)>& keep) {
    for (const std::string& name : NamesInFolder(folder)) {
        struct stat st {};
        if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) continue;
        // Only a regular file can be one that is kept: a FIFO, socket, device or link under a
        // kept name is no file of ours, and opening it later could block.
        if (keep && S_ISREG(st.st_mode) && keep(name)) continue;
        ::unlinkat(folder, name.c_str(), 0);  // a link goes, never what it points to
    }
}

bool RemoveTreeAt(int parent, const std::string& name) {
    struct stat st {};
    if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return ::unlinkat(parent, name.c_str(), 0) == 0 || errno == ENOENT;
    UniqueFd folder = OpenChildFolder(parent, name.c_str());
    if (!folder.valid()) return false;
    for (const std::string& inner : NamesInFolder(folder.get())) RemoveTreeAt(folder.get(), inner);
    return ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT;
}

std::string ShownPath(const std::filesystem::path& path) {
    const std::string text = path.string();
    std::size_t rest = 0;
    const int fd = AnchorOf(text, &rest);
    if (fd < 0) return text;
    std::lock_guard lock(shownMutex);
    const auto found = ShownFolders().find(fd);
    if (found == ShownFolders().end()) return text;
    return WithoutTrailingSlash(found->second) + text.substr(rest);
}

UniqueFd OpenFolderNoFollow(const std::filesystem::path& folder) {
    const std::string text = folder.string();
    // The kernel resolves an anchored path through the held descriptor, never a link on a path.
    if (AnchorOf(text) >= 0) return UniqueFd(::open((text + "/.").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return UniqueFd(::open(WithoutTrailingSlash(folder).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

}  // namespace vt
