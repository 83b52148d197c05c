#pragma once
// How one long job (an import, an insert's decode, an export) is stopped and where it reports,
// handed to the call that runs it. Each front makes its own for every job, so no two jobs
// share a flag that one of them resets.

#include <stop_token>

#include "codec/ProgressHandler.h"

namespace vt {

struct JobControl {
    // Once a stop is requested the job ends at its next block with Cancelled.
    std::stop_token stop;
    // Receives the job's progress on the job's thread; null: no reports.
    IProgressHandler* progress = nullptr;

    bool stopRequested() const { return stop.stop_requested(); }
};

}  // namespace vt
