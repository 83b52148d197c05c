/*
 * Gathers a stored version file, its audio description and the caller's export choices into one
 * EncodeJob and returns the encoder's status unchanged.
 */
#include <functional>
#include <utility>

#include "codec/Mp3Encoder.h"
#include "engine/AudioCodec.h"

namespace vt {

Status AudioCodec::EncodeToFile(const std::filesystem::path& versionPath, const std::filesystem::path& outputPath,
                                ExportFormat format, const AudioInfo& info, double pieceSeconds,
                                const JobControl& control, std::function<std::filesystem::path(int)> nameFor,
                                std::filesystem::path* writtenPath) {
    EncodeJob job;
    job.pcmPath = versionPath;
    job.outputPath = outputPath;
    job.format = format;
    job.input = PcmLayout{info.sampleRate, info.channels, info.bitsPerSample};
    job.sourcePath = info.sourcePath.string();
    job.tags = info.tags;
    job.pieceSeconds = pieceSeconds;
    job.outputNameFor = std::move(nameFor);
    // The qualifier picks the free function; unqualified, the name would find this member first
    // and the call would not match it.
    return vt::EncodeToFile(job, control, writtenPath);
}

}  // namespace vt
