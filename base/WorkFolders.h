#pragma once
// The per-user folders: $XDG_DATA_HOME/Vellumtone/ (else ~/.local/share/Vellumtone/, the home
// folder taken from the password database when HOME is unset) with the temp folder of the
// editor's version files and the log folder of crash reports. They are private to the user:
// made with mode 0700, and a folder that is a symbolic link or belongs to another user is
// refused. Nothing falls back to a shared place such as /tmp: without a home folder the paths
// are empty.

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include "base/Status.h"

namespace vt {

// Each ends with '/', or is empty when the user has no home folder.
std::filesystem::path GetUserRootFolder();
std::filesystem::path GetTempFolder();
std::filesystem::path GetLogFolder();

// Makes the root and temp folders private (see above); a failure names the folder and why.
Status InitUserFolders();

// Makes `folder` (whose parent exists) with mode 0700 when missing; an existing one must be a
// real folder of this user, and loses any access of others.
Status EnsurePrivateFolder(const std::filesystem::path& folder);

// Deletes the plain files directly inside `folder`; sub-folders stay. Always true.
bool DeleteFilesInFolder(const std::filesystem::path& folder);
// The same for the entries `keep` does not name; only regular files are kept, whatever their
// name (a FIFO, socket, device or link goes, never opened). The folder is opened without following a
// link, must belong to this user (else nothing is removed), and its entries are removed
// through that descriptor, so a folder swapped for a link meanwhile is never emptied.
void RemoveFilesInFolder(const std::filesystem::path& folder, const std::function<bool(const std::string& name)>& keep);

// The log folder + "YYYYMMDDhhmmss.log" of the given moment in UTC (now by default).
std::filesystem::path BuildLogFilePath(std::time_t when = std::time(nullptr));

// The user's home folder: $HOME, else the password database's; empty when there is none.
std::filesystem::path HomeFolder();

}  // namespace vt
