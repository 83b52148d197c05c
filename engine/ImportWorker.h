#pragma once
// Runs one import on its own thread and hands the finished record back through a callback,
// called on that thread (the editor posts an event from it; the session adopts the record on
// its own thread). The destructor waits for the thread.

#include <filesystem>
#include <functional>
#include <thread>

#include "base/Status.h"
#include "codec/JobControl.h"
#include "engine/AudioInfo.h"

namespace vt {

class AudioManage;

struct ImportOutcome {
    Status status;
    AudioInfo info;
};

class ImportWorker {
public:
    using DoneCallback = std::function<void(ImportOutcome)>;

    ImportWorker() = default;
    ImportWorker(const ImportWorker&) = delete;
    ImportWorker& operator=(const ImportWorker&) = delete;
    ~ImportWorker() { Join(); }

    // Starts importing `source` into `session` under `control`; the previous import must
    // have been joined.
    void Start(AudioManage& session, std::filesystem::path source, JobControl control, DoneCallback done);
    void Join() {
        if (thread_.joinable()) thread_.join();
    }

private:
    std::thread thread_;
};

}  // namespace vt
