#pragma once
// The first step of the editor's start-up: load the crash-catching library and register the
// crash observer with it. Both objects must live for the whole run. Start-up goes on
// whatever happens here; a failure to load has already been shown by `helper`.

#include "crash/CatchHelperDll.h"
#include "crash/DumpCatchInterface.h"

namespace vt {

// True when crashes will now be reported to `observer`.
bool StartCrashCatching(CCatchHelperDll& helper, CDumpCatchObserverBase& observer);

}  // namespace vt
