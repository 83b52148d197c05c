#pragma once
// A process's private working folder in $TMPDIR (else /tmp), named "<prefix>-XXXXXX": made
// through the checked descriptor of that folder (base/PinnedFolder.h), held open and locked
// (flock on its descriptor) for the life of the object, and removed with everything in it
// through descriptors when destroyed. A folder a killed process left behind is known by its
// lock, which no live process holds any more, and is removed by the next one made.

#include <filesystem>
#include <string>

#include "base/PinnedFolder.h"
#include "base/Status.h"
#include "base/UniqueFd.h"

namespace vt {

class LockedWorkFolder {
public:
    LockedWorkFolder() = default;
    LockedWorkFolder(const LockedWorkFolder&) = delete;
    LockedWorkFolder& operator=(const LockedWorkFolder&) = delete;
    ~LockedWorkFolder();

    // Removes this user's stale folders of the pattern, then makes and locks a new one. The
    // failure names the folder and why (a $TMPDIR another user may write without it being
    // sticky is refused).
    Status Make(const std::string& prefix);

    bool valid() const { return folder_.valid(); }
    const PinnedFolder& folder() const { return folder_; }

    // The folder it is made in: $TMPDIR, else /tmp.
    static std::filesystem::path Base();

private:
    UniqueFd parent_;
    std::string name_;
    PinnedFolder folder_;
};

// Removes the folders "<prefix>-XXXXXX" (and ".<prefix>-XXXXXX.new", a start's folder before it
// is locked and named) in `parent` that are this user's own (real folders, not links) and whose
// lock no live process holds.
void SweepStaleWorkFolders(int parent, const std::string& prefix);

}  // namespace vt
