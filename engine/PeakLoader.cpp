#include "engine/PeakLoader.h"

#include <fcntl.h>

#include "base/FileHelpers.h"
#include "base/RegularFile.h"
#include "base/TempWriteFile.h"
#include "base/UniqueFd.h"

namespace vt {

namespace {

// Bytes read per call while building a summary.
constexpr std::size_t kBuildChunkBytes = 2'097'152;

// The first level of the summary of the `samples` samples of the version; empty when it
// cannot be read whole or the stop was requested.
PeakLevel BuildFirstLevel(const std::filesystem::path& pcmPath, int channels, std::int64_t samples,
                          const std::stop_token& stop) {
    UniqueFd fd;
    if (!OpenRegularFile(pcmPath, fd, O_NOFOLLOW)) return {};
    PeakSummaryBuilder summary(channels);
    std::vector<std::int16_t> chunk(kBuildChunkBytes / sizeof(std::int16_t));
    std::int64_t done = 0;
    while (done < samples) {
        if (stop.stop_requested()) return {};
        const std::int64_t got = ReadFully(fd.get(), chunk.data(), kBuildChunkBytes);
        if (got < 0) return {};
        // A stray last byte is half a sample and belongs to no frame.
        const auto count = static_cast<std::size_t>(std::min<std::int64_t>(got / 2, samples - done));
        summary.Add(done, chunk.data(), count);
        done += static_cast<std::int64_t>(count);
        if (got < static_cast<std::int64_t>(kBuildChunkBytes)) break;
    }
    if (done != samples) return {};
    return summary.Finish(samples);
}

}  // namespace

std::vector<PeakLevel> LoadPeakLevels(const std::filesystem::path& pcmPath, int channels, int fromLevel,
                                      std::stop_token stop) {
    const std::int64_t bytes = GetFileSize64(pcmPath);
    if (bytes < 0 || fromLevel < 0 || fromLevel >= kPeakLevels) return {};
    const std::int64_t samples = bytes / 2;
    std::vector<PeakLevel> levels;
    for (int l = fromLevel; l < kPeakLevels; ++l) {
        levels.push_back(ReadPeakLevel(pcmPath, channels, samples, l));
        if (static_cast<std::int64_t>(levels.back().size()) != PeakBlockCount(samples, channels, l) * channels) break;
        if (l + 1 == kPeakLevels) return levels;
    }

    PeakLevel level = BuildFirstLevel(pcmPath, channels, samples, stop);
    if (static_cast<std::int64_t>(level.size()) != PeakBlockCount(samples, channels) * channels) return {};
    TempWriteFile file;
    if (file.Open(PeakPathFor(pcmPath)) && WritePeakFile(file, channels, samples, level)) {
        // A summary that cannot be kept is built again the next time.
        (void)file.Commit();
    }
    levels.clear();
    for (int l = 0; l < kPeakLevels; ++l) {
        if (l > 0) level = FoldPeakLevel(level, channels);
        if (l >= fromLevel) levels.push_back(level);
    }
    return levels;
}

}  // namespace vt
