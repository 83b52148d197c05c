#include "engine/PeakLoader.h"

#include <fcntl.h>

#include "base/FileHelpers.h"
#include "base/TempWriteFile.h"
#include "base/UniqueFd.h"
#include "engine/PeakSummary.h"

namespace vt {

namespace {

// Bytes read per call while building a summary.
constexpr std::size_t kBuildChunkBytes = 2'097'152;

std::vector<std::uint16_t> BuildPeaks(const std::filesystem::path& pcmPath, int channels) {
    UniqueFd fd(::open(pcmPath.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return {};
    PeakSummaryBuilder summary(channels);
    std::vector<std::int16_t> chunk(kBuildChunkBytes / sizeof(std::int16_t));
    std::int64_t samples = 0;
    for (;;) {
        const std::int64_t got = ReadFully(fd.get(), chunk.data(), kBuildChunkBytes);
        if (got < 0) return {};
        // A stray last byte is half a sample and belongs to no frame.
        const auto count = static_cast<std::size_t>(got) / sizeof(std::int16_t);
        summary.Add(samples, chunk.data(), count);
        samples += static_cast<std::int64_t>(count);
        if (got < static_cast<std::int64_t>(kBuildChunkBytes)) break;
    }
    return summary.Finish(samples);
}

}  // namespace

std::vector<std::uint16_t> LoadPeaks(const std::filesystem::path& pcmPath, int channels) {
    const std::int64_t bytes = GetFileSize64(pcmPath);
    if (bytes < 0) return {};
    const std::int64_t expected = PeakBlockCount(bytes / 2, channels);
    std::vector<std::uint16_t> peaks = ReadPeakFile(pcmPath);
    if (static_cast<std::int64_t>(peaks.size()) == expected) return peaks;

    peaks = BuildPeaks(pcmPath, channels);
    if (static_cast<std::int64_t>(peaks.size()) != expected) return {};
    TempWriteFile file;
    if (file.Open(PeakPathFor(pcmPath))) {
        file.Write(peaks.data(), peaks.size() * sizeof(std::uint16_t));
        // A summary that cannot be kept is built again the next time.
        (void)file.Commit();
    }
    return peaks;
}

}  // namespace vt
