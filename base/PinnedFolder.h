#pragma once
// A folder opened once and held by its descriptor for the life of its owner. Everything done
// in it afterwards goes through that descriptor (the *at calls), or through its anchored path
// "/proc/self/fd/<fd>/", which the kernel resolves through the held descriptor: renaming a
// folder above it, or putting a link where it was, redirects nothing.
//
// The way to it is checked the way a private key's path is: from "/" down, each folder is
// opened relative to the one above without following a link, and must belong to root or to
// this user and be writable by nobody else unless it is sticky (as /tmp is), so no other user
// can rename anything on the way.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/Status.h"
#include "base/UniqueFd.h"

namespace vt {

// How a folder that others may write is taken at the end of a checked path.
enum class SharedFolder {
    Refused,        // no one else may write it, sticky or not (the folder of the user folder)
    StickyAllowed,  // a sticky shared folder such as /tmp is fine (a temporary folder's parent)
};

// Opens `folder` (absolute; links in it are resolved first and the folders they lead to are
// checked) through the checked walk above and returns its descriptor in `out`. With `create`
// missing folders on the way are made with mode 0700. The failure names the folder and why.
Status OpenCheckedPath(const std::filesystem::path& folder, SharedFolder last, bool create, UniqueFd& out);

class PinnedFolder {
public:
    PinnedFolder() = default;
    PinnedFolder(PinnedFolder&& other) noexcept;
    PinnedFolder& operator=(PinnedFolder&& other) noexcept;
    PinnedFolder(const PinnedFolder&) = delete;
    PinnedFolder& operator=(const PinnedFolder&) = delete;
    ~PinnedFolder();

    // Takes a folder already opened and checked; `shown` is its real path, for messages.
    PinnedFolder(UniqueFd fd, std::filesystem::path shown);

    // Opens the folder `name` inside `parent` (made with mode 0700 when missing and `create`):
    // never through a link, and only a folder of this user, whose access for others is taken
    // away when it has any. `shown` is its real path, for messages.
    static Status OpenPrivate(int parent, const std::string& name, const std::filesystem::path& shown, bool create,
                              PinnedFolder& out);
    // The same for a sub-folder of this one.
    Status OpenPrivateChild(const std::string& name, bool create, PinnedFolder& out) const;

    bool valid() const { return fd_.valid(); }
    int fd() const { return fd_.get(); }
    // The real folder, ending with '/': for messages and for nothing else.
    const std::filesystem::path& shown() const { return shown_; }
    // "/proc/self/fd/<fd>/": for code that takes a path; never stored nor handed to another process.
    std::filesystem::path anchored() const;

    // RemoveFilesAt on this folder.
    void RemoveFiles(const std::function<bool(const std::string& name)>& keep = {}) const;

private:
    void Close();

    UniqueFd fd_;
    std::filesystem::path shown_;
};

// The names in the open folder `folder` but "." and "..", read through a descriptor of its own.
std::vector<std::string> NamesInFolder(int folder);

// "a/b/" as "a/b": a trailing slash makes the system follow a link in the last place, which
// O_NOFOLLOW must see.
std::string WithoutTrailingSlash(const std::filesystem::path& folder);

// Removes the entries directly inside the open folder `folder` that are not folders and that
// `keep` does not name; only a regular file can be kept (a link goes, never what it points to).
void RemoveFilesAt(int folder, const std::function<bool(const std::string& name)>& keep);

// Removes the entry `name` of the folder `parent` with everything in it, never following a
// link: a link is removed as a link. True when nothing of it is left.
bool RemoveTreeAt(int parent, const std::string& name);

// `path` with an anchored folder's "/proc/self/fd/<fd>/" written as the real folder it
// stands for; any other path as it is.
std::string ShownPath(const std::filesystem::path& path);

// Opens the folder an anchored path stands for, or any other folder without following a link
// in its last place; invalid with errno set when that fails.
UniqueFd OpenFolderNoFollow(const std::filesystem::path& folder);

}  // namespace vt
