#include "base/TempFileNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <random>
#include <string>
#include <system_error>

#include "base/UniqueFd.h"
#include "base/Utf8Text.h"

namespace vt {

namespace {

constexpr char kMarker[] = ".vt-";
constexpr std::size_t kRandomLetters = 6;
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

bool IsLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool ProcessRuns(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

// Removes the file `name` of the folder open as `folderFd` when no process holds its lock.
void RemoveIfUnheld(int folderFd, const char* name) {
    UniqueFd fd(::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return;
    ::unlinkat(folderFd, name, 0);
}

}  // namespace

std::filesystem::path FreshTempName(const std::filesystem::path& target) {
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    const std::string writer = kMarker + std::to_string(::getpid()) + "-";
    // A target name that fills NAME_MAX itself leaves no room for the rest: only the hidden
    // name is shortened, at a character boundary, and the final name stays whole.
    const std::string shown = CutAtCharacter(target.filename().string(), NAME_MAX - 1 - writer.size() - kRandomLetters);
    std::string name = "." + shown + writer;
    for (std::size_t i = 0; i < kRandomLetters; ++i) name += kLetters[pick(random)];
    return target.parent_path() / name;
}

long TempNameWriter(const std::string& fileName) {
    const auto marker = fileName.rfind(kMarker);
    if (fileName.empty() || fileName[0] != '.' || marker == std::string::npos || marker < 1) return 0;
    const auto digits = marker + sizeof kMarker - 1;
    const auto dash = fileName.find('-', digits);
    if (dash == std::string::npos || dash == digits || dash - digits > 9) return 0;
    if (fileName.size() != dash + 1 + kRandomLetters) return 0;
    long pid = 0;
    for (auto i = digits; i < dash; ++i) {
        if (fileName[i] < '0' || fileName[i] > '9') return 0;
        pid = pid * 10 + (fileName[i] - '0');
    }
    for (auto i = dash + 1; i < fileName.size(); ++i) {
        if (!IsLetterOrDigit(fileName[i])) return 0;
    }
    return pid;
}

void RemoveStaleTempFiles(const std::filesystem::path& folder) {
    // The entries are looked at and removed through one descriptor of the folder, never
    // through a path whose folder may have been swapped meanwhile.
    const UniqueFd folderFd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd.valid()) return;
    DIR* listing = ::fdopendir(::dup(folderFd.get()));
    if (!listing) return;
    while (const dirent* entry = ::readdir(listing)) {
        const long writer = TempNameWriter(entry->d_name);
        // A live writer may be between creating its file and locking it.
        if (writer <= 0 || ProcessRuns(writer)) continue;
        RemoveIfUnheld(folderFd.get(), entry->d_name);
    }
    ::closedir(listing);
}

}  // namespace vt
