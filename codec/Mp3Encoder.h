#pragma once
// Encodes a file of raw interleaved PCM into a compressed file through FFmpeg: the container
// is the muxer FFmpeg picks for the output name, the codec is that muxer's default audio
// codec (MP3 through libmp3lame for ".mp3"), stereo, planar float, at the PCM's own rate.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "base/Status.h"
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
    int bitRateKbps = 320;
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
// A rate the encoder does not take becomes the highest rate it takes that is not above it
// (96,000 Hz gives 48,000 Hz), or its lowest rate when every rate is above it.
//
// An MP3 at the input's own rate is encoded in pieces on several threads (EncodeInPieces.h);
// the file is the same as one encoder's apart from the bit reservoir at the joins.
//
// A stop is looked for before every read of the input. `control.progress`, when not null, receives
// OnProgressEx(sourcePath, bytes read, input size) every 20 written packets, below the size,
// and a final (size, size) once the file is in place; a failed encode ends without that one.
Status EncodeToFile(const EncodeJob& job, const JobControl& control, std::filesystem::path* writtenPath = nullptr);

}  // namespace vt
