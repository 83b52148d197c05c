#pragma once
// Keeps a file as it is while it is replaced, so that the replacement can be undone when a
// later step of the same change fails: the original gets a second name (a hard link, no data
// copied) of the temporary-file pattern; Release drops it, destruction without Release puts
// the original back (or removes the replacement when there was no original).

#include <filesystem>

#include "base/Status.h"

namespace vt {

class KeptOriginal {
public:
    KeptOriginal() = default;
    KeptOriginal(const KeptOriginal&) = delete;
    KeptOriginal& operator=(const KeptOriginal&) = delete;
    ~KeptOriginal();

    // Keeps `file`, which may not exist. On failure nothing was changed.
    Status Keep(const std::filesystem::path& file);
    // The replacement stands.
    void Release();

private:
    std::filesystem::path file_;
    std::filesystem::path kept_;  // empty when there was no original
    bool holding_ = false;
};

}  // namespace vt
