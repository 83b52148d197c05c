#pragma once
// The read-convert-encode-write loop of EncodeToFile.

#include <atomic>
#include <cstdint>

#include "app/Status.h"
#include "codec/FfmpegPtr.h"
#include "codec/Mp3Encoder.h"

namespace vt {

// Reads job.pcmPath in whole frames, converts them to the encoder's layout, format and rate,
// encodes them in frames of the encoder's frame size and writes every packet into `stream` of
// `output`, the last ones drained from the encoder included. Intermediate progress goes to
// `progress`; `inputBytes` receives the size of the PCM file.
Status EncodePcmFile(const EncodeJob& job, AVFormatContext* output, AVStream* stream, AVCodecContext* encoder,
                     std::atomic<bool>& running, IProgressHandler* progress, std::int64_t& inputBytes);

}  // namespace vt
