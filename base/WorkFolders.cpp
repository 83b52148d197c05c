/*
 * Works out where the user's data, temp and log folders are, and keeps them open once made
 * private. The Get functions only build path text from the environment as it stands at each call,
 * while InitUserFolders and OpenLogFolder open the folders into one process-wide HeldFolders under
 * its mutex. The Anchored functions read that state, so they give an empty path until the matching
 * open has succeeded. EnsurePrivateFolder and the removal functions leave it alone and open a
 * descriptor of their own.
 */
#include "base/WorkFolders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "base/ErrorText.h"
#include "base/PinnedFolder.h"
#include "base/UniqueFd.h"

namespace vt {

namespace {

std::filesystem::path DataHome() {
    // A relative or empty value counts as unset, so the folders never depend on the current
    // directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return xdg;
    const std::filesystem::path home = HomeFolder();
    return home.empty() ? home : home / ".local/share";
}

std::filesystem::path FolderIn(const std::filesystem::path& root, const char* name) {
    // Appending "" adds the closing slash: "/home/u/.local/share/Vellumtone/" and "temp" give
    // "/home/u/.local/share/Vellumtone/temp/". An empty root stays empty, or the result would be
    // the relative path "temp/".
    return root.empty() ? root : root / name / "";
}

// The user folders this process holds, once InitUserFolders succeeded. Folders held before
// another user folder was chosen (a changed XDG_DATA_HOME) stay open: anchored paths handed
// out must never come to name whatever file gets their descriptor number next.
struct HeldFolders {
    std::mutex mutex;
    PinnedFolder root;
    PinnedFolder temp;
    PinnedFolder log;
    std::vector<PinnedFolder> retired;
};
HeldFolders& Held() {
    static auto* held = new HeldFolders;  // held until the process ends, also while it exits
    return *held;
}

// Holds the log folder of the held user folder (under the caller's lock); once held it stays.
Status OpenHeldLog(HeldFolders& held) {
    if (held.log.valid()) return Status::Ok();
    return held.root.OpenPrivateChild("log", true, held.log);
}

// Opens a folder of this user without following a link in its last place; -1 with errno set.
UniqueFd OpenOwnFolder(const std::filesystem::path& folder) {
    UniqueFd fd = OpenFolderNoFollow(folder);
    struct stat st {};
    // The owner is read from the open descriptor, not the path, so the answer holds for the very
    // folder the caller goes on to use.
    if (fd.valid() && (::fstat(fd.get(), &st) != 0 || st.st_uid != ::geteuid())) {
        fd.reset();
        // Set after the reset, because closing the descriptor may change errno.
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
    // pw_dir points into `buffer`, so it has to be copied into the returned path before the buffer
    // goes.
    return found->pw_dir;
}

std::filesystem::path GetUserRootFolder() { return FolderIn(DataHome(), "Vellumtone"); }

std::filesystem::path GetTempFolder() { return FolderIn(GetUserRootFolder(), "temp"); }

std::filesystem::path GetLogFolder() { return FolderIn(GetUserRootFolder(), "log"); }

Status EnsurePrivateFolder(const std::filesystem::path& folder) {
    if (folder.empty()) {
        return Status::Fail(ErrorKind::OpenFailed, "cannot find the home folder (HOME is unset and the user has none)");
    }
    // With a slash at the end, open and lstat would follow a link in the last place despite
    // O_NOFOLLOW.
    const std::string path = WithoutTrailingSlash(folder);
    // Creating first and accepting EEXIST leaves no gap between a check and the creation; what
    // already stands there is judged below, through the descriptor.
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
    // An empty root makes EnsurePrivateFolder return its message about the missing home folder,
    // before anything is created.
    if (root.empty()) return EnsurePrivateFolder(root);
    {
        HeldFolders& held = Held();
        std::lock_guard lock(held.mutex);
        if (held.root.valid() && held.root.shown() == root && held.temp.valid()) return Status::Ok();
    }
    // Missing folders above it (~/.local/share on a new account) are made private as well;
    // existing ones are checked and left as they are.
    UniqueFd dataHome;
    // The slash must go first: parent_path() of "/a/Vellumtone/" is "/a/Vellumtone", not "/a".
    const std::filesystem::path dataHomePath = std::filesystem::path(WithoutTrailingSlash(root)).parent_path();
    if (Status s = OpenCheckedPath(dataHomePath, SharedFolder::Refused, true, dataHome); !s) return s;
    // Opened into locals without the lock, so a failure on the way leaves the folders held so far
    // in use.
    PinnedFolder pinnedRoot;
    PinnedFolder pinnedTemp;
    if (Status s = PinnedFolder::OpenPrivate(dataHome.get(), "Vellumtone", root, true, pinnedRoot); !s) return s;
    if (Status s = pinnedRoot.OpenPrivateChild("temp", true, pinnedTemp); !s) return s;
    HeldFolders& held = Held();
    std::lock_guard lock(held.mutex);
    for (PinnedFolder* old : {&held.root, &held.temp, &held.log}) {
        if (old->valid()) held.retired.push_back(std::move(*old));
    }
    held.root = std::move(pinnedRoot);
    held.temp = std::move(pinnedTemp);
    // The old log folder lay under the old root; leaving this one empty makes the next
    // OpenLogFolder open it under the new root.
    held.log = PinnedFolder();
    return Status::Ok();
}

Status OpenLogFolder() {
    {
        HeldFolders& held = Held();
        std::lock_guard lock(held.mutex);
        if (held.root.valid() && held.root.shown() == GetUserRootFolder()) return OpenHeldLog(held);
    }
    // The lock is released by now, since InitUserFolders takes the same mutex and would deadlock
    // on it.
    if (Status s = InitUserFolders(); !s) return s;
    HeldFolders& held = Held();
    std::lock_guard lock(held.mutex);
    return OpenHeldLog(held);
}

std::filesystem::path AnchoredUserRootFolder() {
    HeldFolders& held = Held();
    std::lock_guard lock(held.mutex);
    return held.root.valid() ? held.root.anchored() : std::filesystem::path();
}

std::filesystem::path AnchoredTempFolder() {
    HeldFolders& held = Held();
    std::lock_guard lock(held.mutex);
    return held.temp.valid() ? held.temp.anchored() : std::filesystem::path();
}

// Turns empty again when InitUserFolders switches to another root, until OpenLogFolder has run
// once more.
std::filesystem::path AnchoredLogFolder() {
    HeldFolders& held = Held();
    std::lock_guard lock(held.mutex);
    return held.log.valid() ? held.log.anchored() : std::filesystem::path();
}

void RemoveFilesInFolder(const std::filesystem::path& folder, const std::function<bool(const std::string& name)>& keep) {
    const UniqueFd fd = OpenOwnFolder(folder);
    if (fd.valid()) RemoveFilesAt(fd.get(), keep);
}

bool DeleteFilesInFolder(const std::filesystem::path& folder) {
    RemoveFilesInFolder(folder, {});
    return true;
}

std::string LogFileName(std::time_t when) {
    std::tm utc{};
    gmtime_r(&when, &utc);
    char name[64];
    // tm counts years from 1900 and months from 0, so a `when` of 0 gives "19700101000000.log".
    // The fixed widths make names sort by time.
    std::snprintf(name, sizeof name, "%04d%02d%02d%02d%02d%02d.log", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return name;
}

std::filesystem::path BuildLogFilePath(std::time_t when) { return GetLogFolder() / LogFileName(when); }

}  // namespace vt
