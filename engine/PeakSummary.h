#pragma once
// The peak summary of a version: for every block of kPeakBlockFrames frames and every channel,
// the smallest and the largest sample. Written beside the version file ("N.peaks") while the
// version is written, so the waveform never reads a whole version to draw it.
//
// The file holds three levels: blocks of 256 frames, then of 4096 and of 65536 frames, each
// folded from the one before, so that a view of hours reads a sixteenth of the file or less.
// A header marks the shape and says which version it describes (channels, samples); a file of
// another shape (the earlier one held one peak per block for all channels together) is
// refused by the readers and built again from the version.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <vector>

#include "base/Status.h"

namespace vt {

class TempWriteFile;

inline constexpr std::int64_t kPeakBlockFrames = 256;
// Each level's blocks fold this many blocks of the level below.
inline constexpr std::int64_t kPeakLevelFactor = 16;
inline constexpr int kPeakLevels = 3;

// The frames a block of `level` covers: 256, 4096, 65536.
constexpr std::int64_t PeakLevelFrames(int level) {
    std::int64_t frames = kPeakBlockFrames;
    for (int i = 0; i < level; ++i) frames *= kPeakLevelFactor;
    return frames;
}

// The smallest and largest sample of one channel over a stretch; empty (min above max) while
// no sample was folded in.
struct PeakPair {
    std::int16_t min = std::numeric_limits<std::int16_t>::max();
    std::int16_t max = std::numeric_limits<std::int16_t>::min();

    bool empty() const { return min > max; }
    void Fold(std::int16_t v) {
        min = v < min ? v : min;
        max = v > max ? v : max;
    }
    void Fold(PeakPair other) {
        min = other.min < min ? other.min : min;
        max = other.max > max ? other.max : max;
    }
    friend bool operator==(const PeakPair&, const PeakPair&) = default;
};

// One level of a summary: `pairs[block * channels + channel]`.
using PeakLevel = std::vector<PeakPair>;

std::filesystem::path PeakPathFor(const std::filesystem::path& pcmPath);

// Blocks of `level` a file of `samples` 16-bit samples has (a last partial block counts).
std::int64_t PeakBlockCount(std::int64_t samples, int channels, int level = 0);

// The next coarser level of `finer`: each block folds kPeakLevelFactor blocks of it.
PeakLevel FoldPeakLevel(const PeakLevel& finer, int channels);

// Assembles the summary of a file from pieces added in any order: samples that lie at some
// offset of the file are folded into the blocks they fall in, and blocks whose pairs are
// already known (a range copied from another version at the same block phase) are taken
// whole.
class PeakSummaryBuilder {
public:
    explicit PeakSummaryBuilder(int channels = 1) { Reset(channels); }
    void Reset(int channels);

    int channels() const { return channels_; }
    // Samples per block (kPeakBlockFrames frames).
    std::int64_t blockSamples() const { return blockSamples_; }

    // Folds in `count` samples lying at `offset` (16-bit units) of the file.
    void Add(std::int64_t offset, const std::int16_t* samples, std::size_t count);
    // Folds in `count` zero samples lying at `offset`.
    void AddZeros(std::int64_t offset, std::int64_t count);
    // Folds in known blocks: `pairs` holds `blocks` blocks (their channels' pairs), the first
    // of which is block `firstBlock`.
    void AddBlocks(std::int64_t firstBlock, const PeakPair* pairs, std::size_t blocks);
    // Folds in everything another builder of the same channels holds.
    void Merge(const PeakSummaryBuilder& other);

    // The blocks of a file of `totalSamples` samples as folded so far, a pair with no sample
    // left empty (for joining pieces); the builder is empty afterwards.
    PeakLevel TakeBlocks(std::int64_t totalSamples);
    // The first level of the summary of a file of `totalSamples` samples; the builder is
    // empty afterwards.
    PeakLevel Finish(std::int64_t totalSamples);

private:
    PeakPair* Slots(std::int64_t firstBlock, std::int64_t blocks);

    int channels_ = 1;
    std::int64_t blockSamples_ = kPeakBlockFrames;
    PeakLevel pairs_;
};

// Writes the summary file of a version of `channels` channels and `samples` samples whose
// first level is `level0` into `file`; false when a write failed.
bool WritePeakFile(TempWriteFile& file, int channels, std::int64_t samples, const PeakLevel& level0);

// Reads `level` of the summary beside a version of `channels` channels and `samples` samples;
// empty when the file is missing, of another shape, or describes another version.
PeakLevel ReadPeakLevel(const std::filesystem::path& pcmPath, int channels, std::int64_t samples, int level = 0);

// Reads blocks [firstBlock, firstBlock + blocks) of `level` from the summary file open at
// `fd` (whose header was checked for `channels` and `samples`); empty on a failed read.
PeakLevel ReadPeakBlocks(int fd, int channels, std::int64_t samples, int level, std::int64_t firstBlock,
                         std::int64_t blocks);

// True when the summary file open at `fd` has this shape and describes a version of
// `channels` channels and `samples` samples.
bool PeakFileMatches(int fd, int channels, std::int64_t samples);

}  // namespace vt
