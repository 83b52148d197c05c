#pragma once
// The per-user folders: $XDG_DATA_HOME/Vellumtone/ (else ~/.local/share/Vellumtone/, the home
// folder taken from the password database when HOME is unset) with the temp folder of the
// editor's version files and the log folder of crash reports. They are private to the user:
// made with mode 0700, and a folder that is a symbolic link or belongs to another user is
// refused. The folders above them must be root's or the user's and writable by no one else
// (a sticky one such as /tmp is fine on the way, but never as the folder of the user folder),
// so no other user can swap one for a link. Once checked they are held open, and the program
// works in them through the held descriptors (the anchored paths below). Nothing falls back
// to a shared place such as /tmp: without a home folder the paths are empty.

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

// Makes the root and temp folders private (see above) and holds them open for the life of the
// process; a failure names the folder and why.
Status InitUserFolders();
// Makes and holds the log folder the same way (the user folder first, when it is not held yet).
Status OpenLogFolder();

// The held temp and log folders as "/proc/self/fd/<fd>/" paths, which no rename of a folder
// above can redirect; empty when the folder is not held. For code that takes a path only:
// messages show GetTempFolder()'s path, and these are never stored nor handed to another process.
std::filesystem::path AnchoredUserRootFolder();
std::filesystem::path AnchoredTempFolder();
std::filesystem::path AnchoredLogFolder();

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

// "YYYYMMDDhhmmss.log" of the given moment in UTC (now by default), and that in the log folder.
std::string LogFileName(std::time_t when = std::time(nullptr));
std::filesystem::path BuildLogFilePath(std::time_t when = std::time(nullptr));

// The user's home folder: $HOME, else the password database's; empty when there is none.
std::filesystem::path HomeFolder();

}  // namespace vt
