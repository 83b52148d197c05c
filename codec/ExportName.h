#pragma once
// The name of an exported file: the shown name of the source, a stamp of the local time to
// the second, and ".mp3". The editor and the CLI both name their exports here.

#include <ctime>
#include <filesystem>
#include <string>

namespace vt {

// Extension of every export; the muxer and codec follow from it.
inline constexpr const char* kExportExtension = ".mp3";

// VisibleName(baseName) + "_YYYY-MM-DD-hh-mm-ss" + ".mp3" for the given broken-down local
// time: an export is never a hidden file, whichever front named it.
std::string ExportFileName(const std::string& baseName, const std::tm& local);

// folder / ExportFileName(baseName, local time of `when`).
std::filesystem::path ExportOutputPath(const std::filesystem::path& folder, const std::string& baseName,
                                       std::time_t when);

}  // namespace vt
