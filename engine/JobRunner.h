#pragma once
// Runs the front's long jobs (an import, an insert, each edit, an export) one at a time on a
// thread of their own. Each job gets that thread's stop token, so a stop requested here
// ends it at its next block.
//
// Threads: Start, RequestStop, Join and the destructor belong to the thread that owns the
// runner; the job runs on the runner's thread.

#include <functional>
#include <stop_token>
#include <thread>

namespace vt {

class JobRunner {
public:
    using Job = std::function<void(std::stop_token)>;

    JobRunner() = default;
    JobRunner(const JobRunner&) = delete;
    JobRunner& operator=(const JobRunner&) = delete;
    // Waits for the running job; RequestStop first to end it early.
    ~JobRunner() { Join(); }

    // Waits for the previous job, then starts `job`.
    void Start(Job job);
    void RequestStop() { thread_.request_stop(); }
    void Join() {
        if (thread_.joinable()) thread_.join();
    }

private:
    std::jthread thread_;
};

}  // namespace vt
