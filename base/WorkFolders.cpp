#include "base/WorkFolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/ErrorText.h"
#include "base/UniqueFd.h"

namespace vt {

namespace {

std::filesystem::path DataHome() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return xdg;
    const std::filesystem::path home = HomeFolder();
    return home.empty() ? home : home / ".local/share";
}

std::filesystem::path FolderIn(const std::filesystem::path& root, const char* name) {
    return root.empty() ? root : root / name / "";
}

// "a/b/" names the same folder as "a/b", but a trailing slash makes the system follow a link
// in the last place, which O_NOFOLLOW must see.
std::string WithoutTrailingSlash(const std::filesystem::path& folder) {
    std::string text = folder.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// Opens a folder of this user without following a link in its last place; -1 with errno set.
UniqueFd OpenOwnFolder(const std::string& folder) {
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (fd.valid() && (::fstat(fd.get(), &st) != 0 || st.st_uid != ::geteuid())) {
        fd.reset();
        errno = EPERM;
    }
    return fd;
}

}  // namespace

std::filesystem::path HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return {};
    if (!found->pw_dir || found->pw_dir[0] != '/') return {};
    return found->pw_dir;
}

std::filesystem::path GetUserRootFolder() { return FolderIn(DataHome(), "Vellumtone"); }

std::filesystem::path GetTempFolder() { return FolderIn(GetUserRootFolder(), "temp"); }

std::filesystem::path GetLogFolder() { return FolderIn(GetUserRootFolder(), "log"); }

Status EnsurePrivateFolder(const std::filesystem::path& folder) {
    if (folder.empty()) {
        return Status::Fail(ErrorKind::OpenFailed, "cannot find the home folder (HOME is unset and the user has none)");
    }
    const std::string path = WithoutTrailingSlash(folder);
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        return Status::Fail(ErrorKind::WriteFailed, CannotMessage("create", path, ErrnoText()));
    }
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            return Status::Fail(ErrorKind::OpenFailed, CannotMessage("use", path, "it is a symbolic link"));
        }
        return Status::Fail(ErrorKind::OpenFailed, CannotMessage("use", path, ErrnoText()));
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return Status::Fail(ErrorKind::OpenFailed, CannotMessage("use", path, ErrnoText()));
    if (st.st_uid != ::geteuid()) {
        return Status::Fail(ErrorKind::OpenFailed, CannotMessage("use", path, "it belongs to another user"));
    }
    // A folder made by an older version under the umask keeps others out from now on.
    if ((st.st_mode & 07777) != 0700 && ::fchmod(fd.get(), 0700) != 0) {
        return Status::Fail(ErrorKind::WriteFailed, CannotMessage("make private", path, ErrnoText()));
    }
    return Status::Ok();
}

Status InitUserFolders() {
    const std::filesystem::path root = GetUserRootFolder();
    if (root.empty()) return EnsurePrivateFolder(root);
    // Missing folders above it (~/.local/share on a new account) are made private as well;
    // existing ones are left as they are.
    std::vector<std::filesystem::path> missing;
    std::error_code ec;
    for (std::filesystem::path above = std::filesystem::path(WithoutTrailingSlash(root)).parent_path();
         !above.empty() && above != above.root_path() && !std::filesystem::exists(above, ec);
         above = above.parent_path()) {
        missing.push_back(above);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) {
            return Status::Fail(ErrorKind::WriteFailed, CannotMessage("create", *it, ErrnoText()));
        }
    }
    if (Status s = EnsurePrivateFolder(root); !s) return s;
    return EnsurePrivateFolder(GetTempFolder());
}

void RemoveFilesInFolder(const std::filesystem::path& folder, const std::function<bool(const std::string& name)>& keep) {
    UniqueFd fd = OpenOwnFolder(WithoutTrailingSlash(folder));
    if (!fd.valid()) return;
    // The listing reads its own descriptor; the removals go through `fd`.
    DIR* listing = ::fdopendir(::dup(fd.get()));
    if (!listing) return;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        if (::fstatat(fd.get(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) continue;
        // Only a regular file can be one that is kept: a FIFO, socket, device or link under a
        // kept name is no file of ours, and opening it later could block.
        if (keep && S_ISREG(st.st_mode) && keep(name)) continue;
        ::unlinkat(fd.get(), entry->d_name, 0);  // a link goes, never what it points to
    }
    ::closedir(listing);
}

bool DeleteFilesInFolder(const std::filesystem::path& folder) {
    RemoveFilesInFolder(folder, {});
    return true;
}

std::filesystem::path BuildLogFilePath(std::time_t when) {
    std::tm utc{};
    gmtime_r(&when, &utc);
    char name[64];
    std::snprintf(name, sizeof name, "%04d%02d%02d%02d%02d%02d.log", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return GetLogFolder() / name;
}

}  // namespace vt
