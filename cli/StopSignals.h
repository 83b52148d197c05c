#pragma once
// SIGTERM, SIGINT and SIGHUP end a run the way it ends by itself: the running step is asked to
// stop (the stop token every job of the run honours) and main returns through its cleanup,
// which removes the working folder, with the conventional status 128 + the signal.

#include <stop_token>

namespace vt::cli {

// Blocks the three signals in this thread and every thread started after it, and starts the
// thread that waits for them. Called first in main, before any other thread exists.
void StartStopSignals();

// Stopped once one of the signals came.
std::stop_token StopToken();

// The signal that came first, 0 while none did.
int StopSignal();

}  // namespace vt::cli
