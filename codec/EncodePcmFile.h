#pragma once
// The read-convert-encode-write loop of EncodeToFile.

#include <cstdint>
#include <functional>
#include <limits>

#include "base/Status.h"
#include "codec/JobControl.h"
#include "codec/FfmpegPtr.h"
#include "codec/Mp3Encoder.h"

namespace vt {

// Where encoded packets go (the muxer, or the list of one piece); the packet's times are in
// the encoder's time base, counted from the first input frame encoded.
using PacketSink = std::function<Status(AVPacket& packet)>;

// Input frames (one sample per channel) [begin, end) of a PCM file; the end is clipped to the file.
struct PcmRange {
    std::int64_t begin = 0;
    std::int64_t end = std::numeric_limits<std::int64_t>::max();
};

// Reads `range` of job.pcmPath in whole frames, converts them to the encoder's layout, format
// and rate, encodes them in frames of the encoder's frame size and hands every packet to
// `sink`, the last ones drained from the encoder included. Stops with Cancelled once
// `keepGoing` says no (asked before every read). Intermediate progress goes to `progress`;
// `inputBytes` receives the size of the PCM file.
Status EncodePcmRange(const EncodeJob& job, PcmRange range, AVCodecContext* encoder,
                      const std::function<bool()>& keepGoing, const PacketSink& sink, IProgressHandler* progress,
                      std::int64_t& inputBytes);

// The whole of job.pcmPath into `stream` of `output`.
Status EncodePcmFile(const EncodeJob& job, AVFormatContext* output, AVStream* stream, AVCodecContext* encoder,
                     const JobControl& control, std::int64_t& inputBytes);

// Writes one packet, its times in the encoder's time base, into `stream` of `output`.
Status WriteEncodedPacket(AVFormatContext* output, AVStream* stream, const AVCodecContext* encoder, AVPacket& packet);

}  // namespace vt
