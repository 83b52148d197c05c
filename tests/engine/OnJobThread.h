#pragma once
// Runs one of the session's long jobs on a JobRunner thread, as the fronts do, and waits for
// it. The caller takes the job's lease first, on its own thread, as the fronts do.

#include <stop_token>
#include <utility>

#include "base/Status.h"
#include "codec/JobControl.h"
#include "engine/JobRunner.h"

namespace vt::test {

// `job` gets the job's control (its stop token and `progress`) and returns its status.
template <typename Job>
Status OnJobThread(Job&& job, IProgressHandler* progress = nullptr) {
    Status result;
    JobRunner runner;
    runner.Start([&](std::stop_token stop) { result = job(JobControl{std::move(stop), progress}); });
    runner.Join();
    return result;
}

}  // namespace vt::test
