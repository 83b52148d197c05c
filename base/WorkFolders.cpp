#include "base/WorkFolders.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace vt {

namespace {

std::filesystem::path DataHome() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return xdg;
    if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".local/share";
    return "/tmp";
}

}  // namespace

std::filesystem::path GetUserRootFolder() { return DataHome() / "Vellumtone" / ""; }

std::filesystem::path GetTempFolder() { return GetUserRootFolder() / "temp" / ""; }

std::filesystem::path GetLogFolder() { return GetUserRootFolder() / "log" / ""; }

void InitUserFolders() {
    std::error_code ec;
    std::filesystem::create_directories(GetUserRootFolder(), ec);
    std::filesystem::create_directory(GetTempFolder(), ec);
}

bool DeleteFilesInFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entryEc;
        if (!it->is_directory(entryEc)) std::filesystem::remove(it->path(), entryEc);
    }
    return true;
}

std::filesystem::path BuildLogFilePath(std::time_t when) {
    std::tm utc{};
    gmtime_r(&when, &utc);
    char name[64];
    std::snprintf(name, sizeof name, "%04d%02d%02d%02d%02d%02d.log", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return GetLogFolder() / name;
}

}  // namespace vt
