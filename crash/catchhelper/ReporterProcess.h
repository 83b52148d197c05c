#pragma once
// The reporter: a child process forked when the observer is registered. It waits for the
// crash text on a pipe and, when the text arrives, calls the observer and ends. When the
// program ends normally the pipe closes empty and the reporter ends without a word.

#include "crash/DumpCatchInterface.h"

namespace vt::catchhelper {

// Returns the pipe's write end (close-on-exec), or -1 when the pipe or the fork failed.
int StartReporterProcess(CDumpCatchObserverBase& observer);

}  // namespace vt::catchhelper
