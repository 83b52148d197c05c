/*
 * Chains loading, manager and registration, stopping at the first failure; Interface() is
 * dereferenced only after Load succeeded.
 */
#include "crash/CrashCatchStartup.h"

namespace vt {

bool StartCrashCatching(CCatchHelperDll& helper, CDumpCatchObserverBase& observer) {
    if (!helper.Load()) return false;
    IDumpCatchMgr* manager = helper.Interface()->GetDumpCatchMgr();
    return manager && manager->AddObserver(&observer);
}

}  // namespace vt
