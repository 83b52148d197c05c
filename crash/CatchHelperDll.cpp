/*
 * Loads the library in three dependent steps: dlopen, dlsym for the entry, then a call of that
 * entry. The first failing step is reported through the sink and ends the load. Each load begins
 * by unloading the previous library, so a pointer obtained from Interface() must not be used after
 * another Load or after the helper is destroyed.
 */
#include "crash/CatchHelperDll.h"

#include <dlfcn.h>
#include <unistd.h>

#include <string>

#include "crash/CrashTexts.h"
#include "base/BuildConfig.h"

namespace vt {

namespace {

// Resolves the /proc link, so the result does not depend on the working directory; an unreadable
// link gives an empty path.
std::filesystem::path ExecutableFolder() {
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    // readlink writes no terminator; the byte held back from its size leaves room for this one.
    self[n] = '\0';
    return std::filesystem::path(self).parent_path();
}

}  // namespace

const char* CCatchHelperDll::FileName() { return build_config::kCatchHelperFile; }

bool CCatchHelperDll::PrepareLoad() {
    Unload();
    return true;
}

// Beside the executable in the build tree; in the private library folder once installed.
bool CCatchHelperDll::Load() {
    const std::filesystem::path folder = ExecutableFolder();
    const std::filesystem::path beside = folder / FileName();
    std::error_code error;
    // With the error_code overload a failed check counts as "not there" instead of throwing.
    if (std::filesystem::exists(beside, error)) return Load(beside);
    return Load((folder / build_config::kCatchHelperInstalledFolder / FileName()).lexically_normal());
}

bool CCatchHelperDll::Load(const std::filesystem::path& library) {
    PrepareLoad();
    // RTLD_NOW makes an unresolved function fail here rather than at its first call; RTLD_LOCAL
    // keeps the library's symbols out of later lookups.
    m_hModule = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_hModule) {
        m_sink.ShowMessage(crash_texts::kCaptionNotice, crash_texts::kCannotLoadLibrary + library.filename().string());
        return false;
    }
    m_pfnEntry = reinterpret_cast<GetBLLDumpCatchMgrExportInterfaceFn>(::dlsym(m_hModule, kCatchHelperEntryName));
    if (!m_pfnEntry) {
        m_sink.ShowMessage(crash_texts::kCaptionNotice, crash_texts::kMissingEntry);
        return false;
    }
    m_pInterface = m_pfnEntry();
    if (!m_pInterface) {
        m_sink.ShowMessage(crash_texts::kCaptionNotice, crash_texts::kEntryReturnedNull);
        return false;
    }
    return true;
}

bool CCatchHelperDll::FreeModule() {
    if (!m_hModule) return true;
    const bool freed = ::dlclose(m_hModule) == 0;
    // The handle is dropped even when dlclose fails, so it is never closed twice.
    m_hModule = nullptr;
    return freed;
}

// Only forgets the pointers; called before FreeModule it would leave the library loaded with no
// handle to close it.
void CCatchHelperDll::Clear() {
    m_hModule = nullptr;
    m_pfnEntry = nullptr;
    m_pInterface = nullptr;
}

void CCatchHelperDll::Unload() {
    FreeModule();
    Clear();
}

}  // namespace vt
