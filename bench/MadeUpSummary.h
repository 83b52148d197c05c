#pragma once
// A made-up peak summary beside a sparse version, for benchmarks that need a long file's
// summary but not its samples: an envelope with jitter, different per channel.

#include <cmath>
#include <cstdint>
#include <filesystem>

#include "base/TempWriteFile.h"
#include "engine/PeakSummary.h"

namespace vt::bench {

inline bool WriteMadeUpSummary(const std::filesystem::path& pcm, std::int64_t frames, int channels) {
    const std::int64_t blocks = (frames + kPeakBlockFrames - 1) / kPeakBlockFrames;
    PeakLevel level(static_cast<std::size_t>(blocks * channels));
    for (std::int64_t b = 0; b < blocks; ++b) {
        const double envelope = 0.5 + 0.5 * std::sin(static_cast<double>(b) * 0.0007);
        for (int c = 0; c < channels; ++c) {
            const auto jitter = static_cast<double>(((b + c) * 2654435761u >> 7) % 100) / 100;
            const auto high = static_cast<std::int16_t>(32767 * envelope * jitter);
            level[static_cast<std::size_t>(b * channels + c)] = PeakPair{static_cast<std::int16_t>(-high / (c + 1)), high};
        }
    }
    TempWriteFile file;
    return file.Open(PeakPathFor(pcm)) && WritePeakFile(file, channels, frames * channels, level) && file.Commit();
}

}  // namespace vt::bench
