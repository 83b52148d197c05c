#include "codec/ExportName.h"

#include <cstdio>

#include "base/FileHelpers.h"

namespace vt {

std::string ExportFileName(const std::string& baseName, const std::tm& local) {
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "_%.4d-%.2d-%.2d-%.2d-%.2d-%.2d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return VisibleName(baseName) + stamp + kExportExtension;
}

std::filesystem::path ExportOutputPath(const std::filesystem::path& folder, const std::string& baseName,
                                       std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    return folder / ExportFileName(baseName, local);
}

}  // namespace vt
