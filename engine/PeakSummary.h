#pragma once
// The peak summary of a version: for every block of kPeakBlockFrames frames, the largest
// absolute sample of any channel. Written beside the version file ("N.peaks") while the
// version is written, so the waveform never reads a whole version to draw it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "app/Status.h"

namespace vt {

inline constexpr std::int64_t kPeakBlockFrames = 256;

std::filesystem::path PeakPathFor(const std::filesystem::path& pcmPath);

class PeakAccumulator {
public:
    explicit PeakAccumulator(int channels = 1);
    void Reset(int channels);
    // Adds interleaved samples; they may split frames and blocks anywhere.
    void Add(const std::int16_t* samples, std::size_t count);
    // Closes a last, partial block.
    void Finish();
    const std::vector<std::uint16_t>& peaks() const { return peaks_; }

private:
    std::int64_t blockSamples_ = kPeakBlockFrames;
    std::int64_t inBlock_ = 0;
    std::uint16_t current_ = 0;
    std::vector<std::uint16_t> peaks_;
};

// Reads the summary of a version; empty when it is missing.
std::vector<std::uint16_t> ReadPeakFile(const std::filesystem::path& pcmPath);

}  // namespace vt
