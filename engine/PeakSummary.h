#pragma once
// The peak summary of a version: for every block of kPeakBlockFrames frames, the largest
// absolute sample of any channel. Written beside the version file ("N.peaks") while the
// version is written, so the waveform never reads a whole version to draw it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/Status.h"

namespace vt {

inline constexpr std::int64_t kPeakBlockFrames = 256;

std::filesystem::path PeakPathFor(const std::filesystem::path& pcmPath);

// The largest magnitude among `count` samples; -32768 counts as 32768.
std::uint16_t PeakOf(const std::int16_t* samples, std::size_t count);

// Blocks a file of `samples` 16-bit samples has in its summary (a last partial block counts).
std::int64_t PeakBlockCount(std::int64_t samples, int channels);

// Assembles the summary of a file from pieces added in any order: samples that lie at some
// offset of the file are folded into the blocks they fall in, and blocks whose peaks are
// already known (a range copied from another version at the same block phase) are taken
// whole.
class PeakSummaryBuilder {
public:
    explicit PeakSummaryBuilder(int channels = 1) { Reset(channels); }
    void Reset(int channels);

    // Samples per block (kPeakBlockFrames frames).
    std::int64_t blockSamples() const { return blockSamples_; }

    // Folds in `count` samples lying at `offset` (16-bit units) of the file.
    void Add(std::int64_t offset, const std::int16_t* samples, std::size_t count);
    // Folds in known peaks: `peaks[i]` is the peak of block `firstBlock + i`.
    void AddBlocks(std::int64_t firstBlock, const std::uint16_t* peaks, std::size_t count);
    // Folds in everything another builder of the same block size holds.
    void Merge(const PeakSummaryBuilder& other);

    // The summary of a file of `totalSamples` samples; the builder is empty afterwards.
    std::vector<std::uint16_t> Finish(std::int64_t totalSamples);

private:
    std::uint16_t* Slots(std::int64_t firstBlock, std::int64_t count);

    std::int64_t blockSamples_ = kPeakBlockFrames;
    std::vector<std::uint16_t> peaks_;
};

// Reads the summary of a version; empty when it is missing.
std::vector<std::uint16_t> ReadPeakFile(const std::filesystem::path& pcmPath);

}  // namespace vt
