/*
 * Builds export paths from a base name, a local time stamp, an optional counter and an extension.
 * MakeExportName fixes the time and the folder's name limit once, and PathFor then varies only the
 * counter, so retries for a taken name share one stamp.
 */
#include "codec/ExportName.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "base/FileHelpers.h"
#include "base/Utf8Text.h"
#include "base/UniqueFd.h"

namespace vt {

std::string ExportFileName(const std::string& baseName, const std::tm& local, int counter, std::size_t nameMax,
                           std::string_view extension) {
    char stamp[64];
    // tm_year counts from 1900 and tm_mon from 0, hence the additions.
    std::snprintf(stamp, sizeof stamp, "_%.4d-%.2d-%.2d-%.2d-%.2d-%.2d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    std::string tail = stamp;
    if (counter > 1) tail += "-" + std::to_string(counter);
    tail += extension;
    const std::string base = VisibleName(baseName);
    // At least one byte of the base stays, so the name is never hidden nor only a stamp.
    const std::size_t room = nameMax > tail.size() + 1 ? nameMax - tail.size() : 1;
    // The stamp is 20 bytes, so with ".mp3" and a limit of 255 the base gets 231; counter 2 adds
    // "-2" and leaves 229. If no whole character fits, "V" stands in for the base.
    std::string cut = CutAtCharacter(base, room);
    if (cut.empty()) cut = "V";
    return cut + tail;
}

std::size_t LongestNameIn(const std::filesystem::path& folder) {
    // An empty folder means the current directory, which open would not accept as "".
    const UniqueFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const long longest = fd.valid() ? ::fpathconf(fd.get(), _PC_NAME_MAX) : -1;
    return longest > 0 ? static_cast<std::size_t>(longest) : kDefaultNameMax;
}

std::filesystem::path ExportName::PathFor(int counter) const {
    return folder / ExportFileName(baseName, local, counter, nameMax, extension);
}

ExportName MakeExportName(const std::filesystem::path& folder, const std::string& baseName, std::time_t when,
                          std::string_view extension) {
    ExportName name;
    name.extension = extension;
    name.folder = folder;
    name.baseName = baseName;
    localtime_r(&when, &name.local);
    name.nameMax = LongestNameIn(folder);
    return name;
}

std::filesystem::path ExportOutputPath(const std::filesystem::path& folder, const std::string& baseName,
                                       std::time_t when, std::string_view extension) {
    return MakeExportName(folder, baseName, when, extension).PathFor(1);
}

}  // namespace vt
