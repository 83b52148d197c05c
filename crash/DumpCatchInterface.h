#pragma once
// The calls between the program and its crash-catching library (libcatchhelper.so): the
// library's one entry returns the export interface, whose first operation returns the
// manager, whose first operation registers the observer that reports a crash.
// Both sides are built together, so C++ interfaces may cross the boundary.

#include <string>

namespace vt {

// Called once after a crash, in the reporter process (never in the crashed one), with the
// crash text: signal, faulting address, program version and a backtrace. Returns 1.
class CDumpCatchObserverBase {
public:
    virtual int OnDumpCatch(const std::string& text) = 0;
    virtual ~CDumpCatchObserverBase() = default;
};

class IDumpCatchMgr {
public:
    // Starts the reporter process, which keeps a copy of `observer` and of everything it
    // refers to, and installs the fatal-signal handlers. Call it early, before the process
    // starts threads. True when crash catching is active; a second call returns false.
    virtual bool AddObserver(CDumpCatchObserverBase* observer) = 0;

protected:
    ~IDumpCatchMgr() = default;
};

class IBLLDumpCatchMgrExport {
public:
    virtual IDumpCatchMgr* GetDumpCatchMgr() = 0;

protected:
    ~IBLLDumpCatchMgrExport() = default;
};

using GetBLLDumpCatchMgrExportInterfaceFn = IBLLDumpCatchMgrExport* (*)();
inline constexpr const char* kCatchHelperEntryName = "getBLLDumpCatchMgrExportInterface";

}  // namespace vt
