#pragma once
// Prepares a file for insertion: decodes it on a worker thread with a codec unit of its own
// into the working folder's "insert.pcm", converted to the working rate and channel count
// when they differ. The splice itself (InsertPreparedFile, ClipboardEdits.h) then runs on
// the session's thread. A failed decode or conversion leaves no insert file, so nothing can
// be spliced from it.

#include <filesystem>
#include <functional>
#include <thread>

#include "base/Status.h"
#include "engine/AudioCodec.h"

namespace vt {

class AudioManage;

// The work of the job, on the calling thread: decode `file` (into `decodedPath`) and bring it
// to `rate` and `channels` as `insertPath`, under `control`.
// Throws nothing; running out of memory is a failure that leaves no insert file.
Status PrepareInsertFile(const std::filesystem::path& file, const std::filesystem::path& insertPath,
                         const std::filesystem::path& decodedPath, int rate, int channels, const JobControl& control = {});

class InsertFileJob {
public:
    // Called on the worker thread when the insert file is ready or the job failed.
    using DoneCallback = std::function<void(Status)>;

    InsertFileJob() = default;
    InsertFileJob(const InsertFileJob&) = delete;
    InsertFileJob& operator=(const InsertFileJob&) = delete;
    ~InsertFileJob() { Join(); }

    // Starts preparing `file` for `session` (whose working format is read here, on the
    // session's thread) under `control`: a stop requested there ends it with Cancelled. The
    // previous job must have been joined.
    void Start(const AudioManage& session, std::filesystem::path file, JobControl control, DoneCallback done);
    void Join() {
        if (thread_.joinable()) thread_.join();
    }

private:
    std::thread thread_;
};

}  // namespace vt
