#pragma once
// The codec unit: decoding into working PCM and encoding a version into a file. Each call
// takes its job's control (stop and progress) from its caller.

#include <filesystem>
#include <functional>

#include "base/Status.h"
#include "codec/Decoder.h"
#include "codec/JobControl.h"
#include "engine/AudioInfo.h"

namespace vt {

class AudioCodec {
public:
    // How imports and inserts decode: in pieces on the cores the machine gives.
    static DecodeOptions ImportOptions() {
        DecodeOptions options;
        options.workers = 0;
        return options;
    }

    // Whether `input` opens with an audio stream the editor decodes (its container, its first
    // audio stream's decoder, channel count and rate), without decoding any of it: the check
    // before an open file is closed for it. Fails as Decode would fail to open it.
    static Status CheckOpens(const std::filesystem::path& input);

    // Decodes the first audio stream of `input` into working PCM at `output` (interleaved
    // signed 16-bit at the source's own rate and channel count). The output appears only
    // when the decode succeeded and yielded audio; on failure (a stop too) nothing is left
    // behind. Progress (OnProgress) goes to control.progress, as codec/Decoder.h says. A long
    // input is decoded in pieces on as many cores as `options` allow, byte for byte as in one.
    DecodeResult Decode(const std::filesystem::path& input, const std::filesystem::path& output,
                        const JobControl& control = {}, DecodeOptions options = ImportOptions());

    // Encodes the working PCM at `versionPath` (laid out as `info` says, its tags written)
    // into `outputPath` in `format` (codec/Mp3Encoder.h, codec/ExportEncoders.h). The
    // output appears only when complete; on failure nothing is left there. It replaces no
    // file: a taken name gets the next name of `nameFor` (unset: a counter before the
    // extension), and `writtenPath` (may be null) receives the one written. Progress
    // (OnProgressEx) names info.sourcePath. An MP3 is encoded in pieces of `pieceSeconds` on
    // several threads.
    Status EncodeToFile(const std::filesystem::path& versionPath, const std::filesystem::path& outputPath,
                        ExportFormat format, const AudioInfo& info, double pieceSeconds, const JobControl& control,
                        std::function<std::filesystem::path(int)> nameFor = {},
                        std::filesystem::path* writtenPath = nullptr);
};

}  // namespace vt
