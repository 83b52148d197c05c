#pragma once
// The codec unit: the run flag and progress sink that decoding and encoding run on.
// The editor's session owns one; the insert-file job runs its own.

#include <atomic>
#include <cstdint>
#include <filesystem>

#include "base/Status.h"
#include "codec/ProgressHandler.h"
#include "engine/AudioInfo.h"

namespace vt {

struct DecodeResult {
    Status status;
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    std::int64_t frames = 0;  // frames per channel written
    bool completed = false;   // the input's end was reached
};

class AudioCodec {
public:
    // Cleared to stop a running decode or encode between frames.
    std::atomic<bool> running{true};
    // Receives progress reports; may be null.
    std::atomic<IProgressHandler*> progress{nullptr};
    // When positive, a decode stops after this many frames as if the input ended there
    // (the fuzzer bounds tiny inputs that claim hours of audio).
    std::atomic<std::int64_t> frameLimit{0};

    // Decodes the first audio stream of `input` into working PCM at `output` (interleaved
    // signed 16-bit at the source's own rate and channel count). The output appears only
    // when the decode succeeded and yielded audio; on failure nothing is left behind.
    DecodeResult Decode(const std::filesystem::path& input, const std::filesystem::path& output, bool report);

    // Encodes the working PCM at `versionPath` (laid out as `info` says) into `outputPath`
    // at `bitRateKbps`; the container and codec follow from the output's extension. The
    // output appears only when complete; on failure nothing is left there. Progress names
    // info.sourcePath. The audio is encoded in pieces of `pieceSeconds` on several threads.
    Status EncodeToFile(const std::filesystem::path& versionPath, const std::filesystem::path& outputPath,
                        int bitRateKbps, bool report, const AudioInfo& info, double pieceSeconds);
};

}  // namespace vt
