// libcatchhelper.so: the crash-catching library the program loads at start-up. Its one
// exported symbol is the entry below; everything else stays hidden.

#include <unistd.h>

#include "crash/DumpCatchInterface.h"
#include "crash/catchhelper/CrashHandler.h"
#include "crash/catchhelper/ReporterProcess.h"

namespace vt::catchhelper {

namespace {

class DumpCatchMgr final : public IDumpCatchMgr {
public:
    bool AddObserver(CDumpCatchObserverBase* observer) override {
        if (!observer || m_bActive) return false;
        const int reportFd = StartReporterProcess(*observer);
        if (reportFd < 0) return false;
        if (!InstallCrashHandler(reportFd)) {
            ::close(reportFd);  // the reporter reads an empty text and ends
            return false;
        }
        m_bActive = true;
        return true;
    }

private:
    bool m_bActive = false;
};

class DumpCatchMgrExport final : public IBLLDumpCatchMgrExport {
public:
    IDumpCatchMgr* GetDumpCatchMgr() override { return &m_manager; }

private:
    DumpCatchMgr m_manager;
};

DumpCatchMgrExport g_export;

}  // namespace

}  // namespace vt::catchhelper

extern "C" __attribute__((visibility("default"))) vt::IBLLDumpCatchMgrExport* getBLLDumpCatchMgrExportInterface() {
    return &vt::catchhelper::g_export;
}
