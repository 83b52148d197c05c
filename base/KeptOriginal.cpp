#include "base/KeptOriginal.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/ErrorText.h"
#include "base/TempFileNames.h"

namespace vt {

namespace {
constexpr int kNameAttempts = 100;
}

KeptOriginal::~KeptOriginal() {
    if (!holding_) return;
    if (kept_.empty()) {
        ::unlink(file_.c_str());
        return;
    }
    // Renaming a link onto another link of the same file (the replacement never arrived)
    // succeeds without removing it, so the kept name goes separately.
    if (std::rename(kept_.c_str(), file_.c_str()) == 0) ::unlink(kept_.c_str());
}

Status KeptOriginal::Keep(const std::filesystem::path& file) {
    Release();
    file_ = file;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::filesystem::path name = FreshTempName(file);
        if (::link(file.c_str(), name.c_str()) == 0) {
            kept_ = name;
            holding_ = true;
            return Status::Ok();
        }
        if (errno == ENOENT) {  // no original: undoing removes the replacement
            holding_ = true;
            return Status::Ok();
        }
        if (errno != EEXIST) break;
    }
    return Status::Fail(ErrorKind::WriteFailed, CannotMessage("keep", file, ErrnoText()));
}

void KeptOriginal::Release() {
    if (holding_ && !kept_.empty()) ::unlink(kept_.c_str());
    kept_.clear();
    holding_ = false;
}

}  // namespace vt
