#pragma once
// The import job: decodes one file on a job runner's thread and hands the finished record
// back through a callback, called on that thread (the editor posts an event from it; the
// session adopts the record on its own thread).

#include <filesystem>
#include <functional>

#include "base/Status.h"
#include "codec/ProgressHandler.h"
#include "engine/ActivityLease.h"
#include "engine/AudioInfo.h"
#include "engine/JobRunner.h"

namespace vt {

class AudioManage;

struct ImportOutcome {
    Status status;
    AudioInfo info;
    // The session stays Importing until the outcome is adopted or dropped, so nothing else
    // takes it between the end of the decode and the adoption.
    ActivityLease lease;
};

using ImportDoneCallback = std::function<void(ImportOutcome)>;

// Takes `session` for importing here, on the calling thread, then decodes `source` on
// `runner` (the runner's stop ends it with Cancelled; `progress` may be null). Busy when
// the session is taken: nothing starts and `done` is not called.
Status StartImport(JobRunner& runner, AudioManage& session, std::filesystem::path source, IProgressHandler* progress,
                   ImportDoneCallback done);

}  // namespace vt
