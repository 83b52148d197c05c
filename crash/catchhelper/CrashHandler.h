#pragma once
// The fatal-signal handler: SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT. It runs on an
// alternate stack (so a stack overflow is caught too), writes the crash text to the reporter
// and to stderr with async-signal-safe calls only, closes the reporter's pipe, and ends the
// process with the same signal under its default action.

namespace vt::catchhelper {

// Installs the handlers for the whole process and the alternate stack for the calling thread.
// `reportFd` is the reporter's pipe; it belongs to the handler from now on.
bool InstallCrashHandler(int reportFd);

}  // namespace vt::catchhelper
