/*
 * Makes a uniquely named folder on construction and deletes its whole tree on destruction.
 */
#include "base/ScopedTempFolder.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace vt {

std::filesystem::path ScopedTempFolder::Base() {
    const char* base = std::getenv("TMPDIR");
    return base && *base ? base : "/tmp";
}

ScopedTempFolder::ScopedTempFolder(const std::string& prefix) {
    std::string pattern = Base().string() + "/" + prefix + "-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern then holds the real name.
    if (::mkdtemp(pattern.data())) path_ = pattern;
    else error_ = errno;
}

ScopedTempFolder::~ScopedTempFolder() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace vt
