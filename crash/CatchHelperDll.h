#pragma once
// Loads the crash-catching library found relative to the executable and resolves its entry.
// Each failure is shown through the message sink and leaves the helper empty.

#include <filesystem>

#include "crash/DumpCatchInterface.h"
#include "crash/MessageSink.h"

namespace vt {

class CCatchHelperDll {
public:
    explicit CCatchHelperDll(IMessageSink& sink) : m_sink(sink) {}
    ~CCatchHelperDll() { Unload(); }
    CCatchHelperDll(const CCatchHelperDll&) = delete;
    CCatchHelperDll& operator=(const CCatchHelperDll&) = delete;

    // The library's file name, as built beside the executables.
    static const char* FileName();

    bool PrepareLoad();
    // Loads FileName() from the executable's folder, or from the installed library folder
    // relative to it (base/BuildConfig.h).
    bool Load();
    bool Load(const std::filesystem::path& library);
    // True when there was nothing to free or freeing succeeded.
    bool FreeModule();
    void Clear();
    void Unload();

    // What the entry returned; null when any step failed.
    IBLLDumpCatchMgrExport* Interface() const { return m_pInterface; }

private:
    IMessageSink& m_sink;
    void* m_hModule = nullptr;
    GetBLLDumpCatchMgrExportInterfaceFn m_pfnEntry = nullptr;
    IBLLDumpCatchMgrExport* m_pInterface = nullptr;
};

}  // namespace vt
