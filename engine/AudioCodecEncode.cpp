#include "codec/Mp3Encoder.h"
#include "engine/AudioCodec.h"

namespace vt {

Status AudioCodec::EncodeToFile(const std::filesystem::path& versionPath, const std::filesystem::path& outputPath,
                                int bitRateKbps, const AudioInfo& info, double pieceSeconds,
                                const JobControl& control) {
    EncodeJob job;
    job.pcmPath = versionPath;
    job.outputPath = outputPath;
    job.bitRateKbps = bitRateKbps;
    job.input = PcmLayout{info.sampleRate, info.channels, info.bitsPerSample};
    job.sourcePath = info.sourcePath.string();
    job.tags = info.tags;
    job.pieceSeconds = pieceSeconds;
    return vt::EncodeToFile(job, control);
}

}  // namespace vt
