#pragma once
// Prepares a file for insertion: decodes it on a job runner's thread with a codec unit of its own
// into the working folder's "insert.pcm", converted to the working rate and channel count
// when they differ. The splice itself (InsertPreparedFile, ClipboardEdits.h) then runs on
// the session's thread. A failed decode or conversion leaves no insert file, so nothing can
// be spliced from it.

#include <filesystem>
#include <functional>

#include "base/Status.h"
#include "engine/ActivityLease.h"
#include "engine/AudioCodec.h"
#include "engine/JobRunner.h"

namespace vt {

class AudioManage;

// The work of the job, on the calling thread: decode `file` (into `decodedPath`) and bring it
// to `rate` and `channels` as `insertPath`, under `control`.
// Throws nothing; running out of memory is a failure that leaves no insert file.
Status PrepareInsertFile(const std::filesystem::path& file, const std::filesystem::path& insertPath,
                         const std::filesystem::path& decodedPath, int rate, int channels, const JobControl& control = {});

// The same for the working format of `session`, into its insert file, on the calling thread.
Status PrepareInsertFile(const AudioManage& session, const std::filesystem::path& file, const JobControl& control = {});

// The end of an insert-file job. The session stays Inserting until the outcome is dropped:
// the splice runs under `lease` (InsertPreparedFile, ClipboardEdits.h), and nothing else (an
// import, an export, an edit, playback) takes the session between the decode and the splice.
struct InsertOutcome {
    Status status;
    ActivityLease lease;
};

// Called on the runner's thread when the insert file is ready or the job failed.
using InsertDoneCallback = std::function<void(InsertOutcome)>;

// Takes `session` for inserting here, on the calling thread (the session's), and reads its
// working format; then prepares `file` on `runner` (the runner's stop ends it with Cancelled,
// `progress` may be null). Busy, naming what holds the session, when it is taken: nothing
// starts and `done` is not called.
Status StartInsertFile(JobRunner& runner, AudioManage& session, std::filesystem::path file, IProgressHandler* progress,
                       InsertDoneCallback done);

}  // namespace vt
