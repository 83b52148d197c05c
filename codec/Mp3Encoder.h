#pragma once
// Encodes a file of raw interleaved PCM into an export file through FFmpeg, in the format the
// job names (ExportEncoders.h says how each is written; MP3 at 320 kbit/s by default).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "base/Status.h"
#include "codec/ExportFormat.h"
#include "codec/JobControl.h"
#include "codec/ProgressHandler.h"

namespace vt {

// The shape of raw interleaved PCM.
struct PcmLayout {
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 16;  // 8 (unsigned), 16 (signed) or 32 (float)
};

// Length of the pieces an MP3 is encoded in on several threads at once: long enough that the
// few frames each piece encodes twice cost nothing, short enough that a worker's finished
// pieces waiting for the muxer stay small.
inline constexpr double kDefaultPieceSeconds = 30.0;

struct EncodeJob {
    std::filesystem::path pcmPath;     // read
    std::filesystem::path outputPath;  // written; its extension picks the container
    // The name of the `n`th try at placing the file (n from 1), for a taken name; unset: the
    // output path, then its stem with "-n" before the extension.
    std::function<std::filesystem::path(int)> outputNameFor;
    // The format and its quality (0: the format's default). Source is written as MP3: the
    // caller resolves it (ResolveSource) before.
    ExportFormat format;
    PcmLayout input;
    std::string sourcePath;                   // named in progress reports
    std::map<std::string, std::string> tags;  // container metadata
    // Threads that encode an MP3 in pieces at once: 0 is one per core (at least two), 1 keeps
    // the encode on the calling thread. An export of less than two pieces takes one thread.
    int workers = 0;
    double pieceSeconds = kDefaultPieceSeconds;
};

// Encodes job.pcmPath into job.outputPath. The output is written unnamed (or under a temporary
// name) and put in place only when complete: on any failure (no encoder, refused frame or
// packet, unreadable input, disk full, a stop requested) nothing is left. A file is never
// replaced: when the output path is taken the next name of job.outputNameFor that is free is
// taken, atomically with the placing; `writtenPath` (may be null) receives it.
//
// A rate the encoder does not take becomes the one ExportEncoders.h gives (96,000 Hz gives
// 48,000 Hz for MP3), and Opus is always 48,000 Hz. A quality the format does not take fails
// (InvalidArgument, naming the range) before anything is written.
//
// An MP3 at the input's own rate is encoded in pieces on several threads (EncodeInPieces.h);
// the file is the same as one encoder's apart from the bit reservoir at the joins. The other
// formats are encoded on one thread.
//
// A stop is looked for before every read of the input. `control.progress`, when not null, receives
// OnProgressEx(sourcePath, bytes read, input size) every 20 written packets, below the size,
// and a final (size, size) once the file is in place; a failed encode ends without that one.
Status EncodeToFile(const EncodeJob& job, const JobControl& control, std::filesystem::path* writtenPath = nullptr);

}  // namespace vt
