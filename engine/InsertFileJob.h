#pragma once
// Prepares a file for insertion: decodes it with a codec unit of its own into the working
// folder's "insert.pcm", converted to the working rate and channel count when they differ.
// The front runs it on a job runner's thread under the Inserting lease it took, then the
// splice (InsertPreparedFile, ClipboardEdits.h) under the same lease. A failed decode or
// conversion leaves no insert file, so nothing can be spliced from it.

#include <filesystem>

#include "base/Status.h"
#include "engine/AudioCodec.h"

namespace vt {

class AudioManage;

// The work of the job, on the calling thread: decode `file` (into `decodedPath`) and bring it
// to `rate` and `channels` as `insertPath`, under `control`.
// Throws nothing; running out of memory is a failure that leaves no insert file.
Status PrepareInsertFile(const std::filesystem::path& file, const std::filesystem::path& insertPath,
                         const std::filesystem::path& decodedPath, int rate, int channels, const JobControl& control = {});

// The same for the working format of `session`, into its insert file, on the calling thread.
Status PrepareInsertFile(const AudioManage& session, const std::filesystem::path& file, const JobControl& control = {});

}  // namespace vt
