#pragma once
// The per-user folders: $XDG_DATA_HOME/Vellumtone/ (else ~/.local/share/Vellumtone/) with the
// temp folder of the editor's version files and the log folder of crash reports.

#include <ctime>
#include <filesystem>

namespace vt {

std::filesystem::path GetUserRootFolder();
std::filesystem::path GetTempFolder();
std::filesystem::path GetLogFolder();

// Creates the root and temp folders when missing; failures are silent.
void InitUserFolders();

// Deletes the plain files directly inside `folder`; sub-folders stay. Always true.
bool DeleteFilesInFolder(const std::filesystem::path& folder);

// The log folder + "YYYYMMDDhhmmss.log" of the given moment in UTC (now by default).
std::filesystem::path BuildLogFilePath(std::time_t when = std::time(nullptr));

}  // namespace vt
