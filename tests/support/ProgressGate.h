#pragma once
// A progress handler that holds a job's thread at its first report at or past `holdAt`
// percent (below the end) until the test's thread opens it, so that a test acts on a job
// caught at a chosen point: cancels it, or looks at the window while it runs.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "codec/ProgressHandler.h"

namespace vt::test {

class ProgressGate : public IProgressHandler {
public:
    explicit ProgressGate(int holdAt) : holdAt_(holdAt) {}
    void OnProgress(const std::string&, std::int64_t done, std::int64_t total) override { Hold(done, total); }
    void OnProgressEx(const std::string&, std::int64_t done, std::int64_t total) override { Hold(done, total); }

    bool reached() {
        std::lock_guard lock(mutex_);
        return reached_;
    }
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        wake_.notify_all();
    }

private:
    void Hold(std::int64_t done, std::int64_t total) {
        if (total <= 0 || done >= total || ProgressPercent(done, total) < holdAt_) return;
        std::unique_lock lock(mutex_);
        if (reached_) return;
        reached_ = true;
        wake_.wait(lock, [this] { return open_; });
    }

    const int holdAt_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool reached_ = false;
    bool open_ = false;
};

}  // namespace vt::test
