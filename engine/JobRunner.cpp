#include "engine/JobRunner.h"

#include <utility>

namespace vt {

void JobRunner::Start(Job job) {
    Join();
    thread_ = std::jthread(std::move(job));  // called with the thread's stop token
}

}  // namespace vt
