#include "base/ScopedTempFolder.h"

#include <cstdlib>
#include <system_error>

namespace vt {

ScopedTempFolder::ScopedTempFolder(const std::string& prefix) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    if (::mkdtemp(pattern.data())) path_ = pattern;
}

ScopedTempFolder::~ScopedTempFolder() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace vt
