#pragma once
// Encodes a PCM file into MP3 on several threads: the audio is cut into pieces of whole
// encoder frames, each piece is encoded by its own encoder on a worker, and the packets are
// written in order through the one muxer, so the file has one header, one duration and the
// encoder delay and padding of the whole file.
//
// A piece after the first starts its encoder a few frames early, so the first frame it keeps
// is formed from real audio on both sides of its transform, and runs its encoder without the
// bit reservoir, so that frame takes no bits from the frames dropped before it. A piece stops
// a few frames past its end, so its last kept frame has seen the audio after it.

#include <cstdint>

#include "base/Status.h"
#include "codec/JobControl.h"
#include "codec/FfmpegPtr.h"
#include "codec/Mp3Encoder.h"

namespace vt {

// How many workers an export uses: job.workers when set, else one per core (at least two).
int ExportWorkers(const EncodeJob& job);

// True when `encoder` (opened for the job) can take the job in pieces: an MP3 encoder at the
// input's own rate, more than one worker and more than one piece of input.
bool CanEncodeInPieces(const EncodeJob& job, const AVCodecContext* encoder, std::int64_t inputBytes);

// As EncodePcmFile, in pieces. `encoder` is the stream's encoder: it only lends its settings.
// Progress stays below the total and rises with the audio written.
Status EncodePcmFileInPieces(const EncodeJob& job, AVFormatContext* output, AVStream* stream,
                             const AVCodecContext* encoder, const JobControl& control,
                             std::int64_t& inputBytes);

}  // namespace vt
