#pragma once
// The name of an exported file: the shown name of the source, a stamp of the local time to
// the second, and the format's extension (".mp3" by default); when that name is taken, a counter before the extension ("-2",
// "-3" ...), since an export never replaces a file. The whole name fits the longest name the
// output folder's file system takes: the source's name is shortened (at a character boundary
// of its UTF-8) to make room. The editor and the CLI both name their exports here.

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

namespace vt {

// Extension of an export in the default format, MP3.
inline constexpr const char* kExportExtension = ".mp3";
// The longest file name where the file system does not say.
inline constexpr std::size_t kDefaultNameMax = 255;

// VisibleName(baseName) + "_YYYY-MM-DD-hh-mm-ss" + ("-N" for a counter N above 1) +
// `extension` for the given broken-down local time, the base cut so the whole is at most
// `nameMax` bytes: an export is never a hidden file, whichever front named it.
std::string ExportFileName(const std::string& baseName, const std::tm& local, int counter = 1,
                           std::size_t nameMax = kDefaultNameMax, std::string_view extension = kExportExtension);

// The longest file name `folder`'s file system takes (fpathconf), kDefaultNameMax when it
// cannot be asked.
std::size_t LongestNameIn(const std::filesystem::path& folder);

// Everything an export's name is made of, so that the writer can try the next counter when a
// name is taken.
struct ExportName {
    std::filesystem::path folder;
    std::string baseName;
    std::tm local{};
    std::size_t nameMax = kDefaultNameMax;
    std::string extension = kExportExtension;  // with its dot (ExportExtension)

    // folder / ExportFileName(baseName, local, counter, nameMax, extension).
    std::filesystem::path PathFor(int counter) const;
};

// The name of an export into `folder` at the local time of `when`, ending in `extension`.
ExportName MakeExportName(const std::filesystem::path& folder, const std::string& baseName, std::time_t when,
                          std::string_view extension = kExportExtension);

// folder / ExportFileName(baseName, local time of `when`, 1, ..., extension), fitted to the folder.
std::filesystem::path ExportOutputPath(const std::filesystem::path& folder, const std::string& baseName,
                                       std::time_t when, std::string_view extension = kExportExtension);

}  // namespace vt
