/*
 * Computes the smallest and largest sample per block and channel and stores them as three levels
 * behind a fixed header. The builder folds samples, zeros or ready blocks into one growing array;
 * Finish hands over the finest level, from which WritePeakFile folds and appends the coarser ones.
 * The file does not record where a level starts: writer and readers derive it from the channel and
 * sample counts with the same rounding. ReadPeakLevel therefore checks the header and the exact
 * size before it reads, while ReadPeakBlocks leaves that check to its caller.
 */
#include "engine/PeakSummary.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/FileHelpers.h"
#include "base/RegularFile.h"
#include "base/TempWriteFile.h"
#include "base/UniqueFd.h"

namespace vt {

namespace {

// The file's first bytes; the last one counts the shapes (the earlier shape had no header).
constexpr char kMagic[8] = {'V', 'T', 'P', 'E', 'A', 'K', 'S', 2};

struct PeakFileHeader {
    char magic[8];
    std::uint32_t channels;
    std::uint32_t blockFrames;
    std::int64_t samples;  // of the version described
    std::uint32_t levels;
    std::uint32_t factor;
};
// The header is written and compared as raw bytes, so it must hold no padding: 8 + 4 + 4 + 8 + 4 +
// 4 = 32.
static_assert(sizeof(PeakFileHeader) == 32);
static_assert(sizeof(PeakPair) == 4);

// FoldFrames has a case for each count up to this one; the builder clamps to it and ReadPeakLevel
// refuses more.
constexpr int kMaxChannels = 8;

PeakFileHeader HeaderFor(int channels, std::int64_t samples) {
    PeakFileHeader header{};
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    header.channels = static_cast<std::uint32_t>(channels);
    header.blockFrames = static_cast<std::uint32_t>(kPeakBlockFrames);
    header.samples = samples;
    header.levels = kPeakLevels;
    header.factor = static_cast<std::uint32_t>(kPeakLevelFactor);
    return header;
}

// Byte offset of `level` in the file, and the file's whole size at level kPeakLevels.
std::int64_t LevelOffset(int channels, std::int64_t samples, int level) {
    // For 1,000,000 stereo samples the levels have 1954, 123 and 8 blocks of 8 bytes each, so they
    // start at bytes 32, 15664 and 16648, and the file is 16712 bytes long.
    std::int64_t offset = sizeof(PeakFileHeader);
    for (int l = 0; l < level; ++l) {
        offset += PeakBlockCount(samples, channels, l) * channels * static_cast<std::int64_t>(sizeof(PeakPair));
    }
    return offset;
}

// Folds `frames` whole frames of C channels into out[0..C). The lanes of a fixed count let
// the compiler use vector min and max instructions: summaries are computed over whole
// versions, so this loop bounds how fast an edit can be.
template <int C>
void FoldFrames(const std::int16_t* samples, std::size_t frames, PeakPair* out) {
    constexpr std::size_t kLanes = 32 * C;  // lane k holds channel k % C
    const std::size_t count = frames * C;
    std::size_t i = 0;
    if (count >= kLanes) {
        std::int16_t low[kLanes];
        std::int16_t high[kLanes];
        for (std::size_t k = 0; k < kLanes; ++k) {
            low[k] = std::numeric_limits<std::int16_t>::max();
            high[k] = std::numeric_limits<std::int16_t>::min();
        }
        // kLanes is a multiple of C, so a lane keeps its channel from step to step. In stereo a
        // step is 64 samples: 100 frames take three steps, and the loop at the end folds the 8
        // samples left over.
        for (; i + kLanes <= count; i += kLanes) {
            for (std::size_t k = 0; k < kLanes; ++k) {
                const std::int16_t v = samples[i + k];
                low[k] = v < low[k] ? v : low[k];
                high[k] = v > high[k] ? v : high[k];
            }
        }
        for (std::size_t k = 0; k < kLanes; ++k) out[k % C].Fold(PeakPair{low[k], high[k]});
    }
    for (; i < count; ++i) out[i % C].Fold(samples[i]);
}

// Turns the run-time channel count into a template argument. The default case stands for 8, so the
// count must already lie in 1 to kMaxChannels, as the builder's Reset ensures.
void FoldFrames(int channels, const std::int16_t* samples, std::size_t frames, PeakPair* out) {
    switch (channels) {
        case 1: return FoldFrames<1>(samples, frames, out);
        case 2: return FoldFrames<2>(samples, frames, out);
        case 3: return FoldFrames<3>(samples, frames, out);
        case 4: return FoldFrames<4>(samples, frames, out);
        case 5: return FoldFrames<5>(samples, frames, out);
        case 6: return FoldFrames<6>(samples, frames, out);
        case 7: return FoldFrames<7>(samples, frames, out);
        default: return FoldFrames<8>(samples, frames, out);
    }
}

}  // namespace

std::filesystem::path PeakPathFor(const std::filesystem::path& pcmPath) {
    std::filesystem::path peaks = pcmPath;
    peaks.replace_extension(".peaks");
    return peaks;
}

// Rounds up, so 1000 stereo samples at level 0 give (1000 + 511) / 512 = 2 blocks.
std::int64_t PeakBlockCount(std::int64_t samples, int channels, int level) {
    const std::int64_t block = PeakLevelFrames(level) * std::max(channels, 1);
    return samples <= 0 ? 0 : (samples + block - 1) / block;
}

// Rounding up level by level gives the same count as PeakBlockCount gets straight from the
// samples, which LevelOffset relies on: 1954 blocks become (1954 + 15) / 16 = 123. An empty pair
// leaves the coarser one as it was.
PeakLevel FoldPeakLevel(const PeakLevel& finer, int channels) {
    const auto c = static_cast<std::size_t>(std::max(channels, 1));
    const std::size_t finerBlocks = finer.size() / c;
    const std::size_t blocks = (finerBlocks + kPeakLevelFactor - 1) / kPeakLevelFactor;
    PeakLevel coarser(blocks * c);
    for (std::size_t b = 0; b < finerBlocks; ++b) {
        PeakPair* out = &coarser[b / kPeakLevelFactor * c];
        for (std::size_t ch = 0; ch < c; ++ch) out[ch].Fold(finer[b * c + ch]);
    }
    return coarser;
}

void PeakSummaryBuilder::Reset(int channels) {
    channels_ = std::clamp(channels, 1, kMaxChannels);
    blockSamples_ = kPeakBlockFrames * channels_;
    pairs_.clear();
}

// Grows the array with empty pairs as needed, so pieces may arrive in any order and gaps stay
// neutral. The pointer holds only until the next call, which may move the array.
PeakPair* PeakSummaryBuilder::Slots(std::int64_t firstBlock, std::int64_t blocks) {
    const auto end = static_cast<std::size_t>((firstBlock + blocks) * channels_);
    if (pairs_.size() < end) pairs_.resize(end);
    return pairs_.data() + firstBlock * channels_;
}

void PeakSummaryBuilder::Add(std::int64_t offset, const std::int16_t* samples, std::size_t count) {
    // A run that starts inside a frame: its first samples one by one up to the next frame.
    while (count > 0 && offset % channels_ != 0) {
        // In stereo, offset 515 lies in block 1 (515 / 512) and is channel 1 (515 % 2); the loop
        // then ends at offset 516.
        Slots(offset / blockSamples_, 1)[offset % channels_].Fold(*samples);
        ++offset;
        ++samples;
        --count;
    }
    while (count > 0) {
        const std::int64_t block = offset / blockSamples_;
        // A block is a whole number of frames and the offset is now on a frame start, so only the
        // last run can end inside a frame. At offset 516 in stereo, room is 1024 - 516 = 508
        // samples.
        const std::int64_t room = (block + 1) * blockSamples_ - offset;
        const auto take = static_cast<std::size_t>(std::min<std::int64_t>(room, static_cast<std::int64_t>(count)));
        PeakPair* slots = Slots(block, 1);
        const std::size_t frames = take / static_cast<std::size_t>(channels_);
        FoldFrames(channels_, samples, frames, slots);
        // A run that ends inside a frame.
        for (std::size_t i = frames * channels_; i < take; ++i) slots[i % channels_].Fold(samples[i]);
        offset += static_cast<std::int64_t>(take);
        samples += take;
        count -= take;
    }
}

void PeakSummaryBuilder::AddZeros(std::int64_t offset, std::int64_t count) {
    while (count > 0) {
        const std::int64_t block = offset / blockSamples_;
        const std::int64_t take = std::min((block + 1) * blockSamples_ - offset, count);
        PeakPair* slots = Slots(block, 1);
        // Any channels_ samples in a row touch every channel once, wherever they start, and
        // folding further zeros changes nothing, so one per channel is enough. A shorter run must
        // touch only the channels it really covers.
        if (take >= channels_) {
            for (int c = 0; c < channels_; ++c) slots[c].Fold(std::int16_t{0});
        } else {
            for (std::int64_t i = 0; i < take; ++i) slots[(offset + i) % channels_].Fold(std::int16_t{0});
        }
        offset += take;
        count -= take;
    }
}

void PeakSummaryBuilder::AddBlocks(std::int64_t firstBlock, const PeakPair* pairs, std::size_t blocks) {
    // Without this, an empty range far into the file would still grow the array up to firstBlock.
    if (blocks == 0) return;
    PeakPair* slots = Slots(firstBlock, static_cast<std::int64_t>(blocks));
    const std::size_t count = blocks * static_cast<std::size_t>(channels_);
    for (std::size_t i = 0; i < count; ++i) slots[i].Fold(pairs[i]);
}

void PeakSummaryBuilder::Merge(const PeakSummaryBuilder& other) {
    // Both builders count blocks from the same file start, so block 0 lines up with block 0. The
    // channel counts must be equal, or pairs would land in the wrong channels.
    AddBlocks(0, other.pairs_.data(), other.pairs_.size() / static_cast<std::size_t>(channels_));
}

PeakLevel PeakSummaryBuilder::TakeBlocks(std::int64_t totalSamples) {
    // Blocks never reached become empty pairs, and blocks past totalSamples are dropped.
    pairs_.resize(static_cast<std::size_t>(PeakBlockCount(totalSamples, channels_) * channels_));
    return std::move(pairs_);
}

// For 513 stereo samples there are two blocks, and the second has a sample for channel 0 only; its
// channel 1 pair comes out as {0, 0}.
PeakLevel PeakSummaryBuilder::Finish(std::int64_t totalSamples) {
    PeakLevel level = TakeBlocks(totalSamples);
    // Every sample of a finished file was folded in; a pair left empty can only be the
    // channels of a last partial frame, which hold nothing.
    for (PeakPair& pair : level) {
        if (pair.empty()) pair = PeakPair{0, 0};
    }
    return level;
}

// Appends the levels from finest to coarsest, the order LevelOffset assumes. `level0` must hold
// exactly PeakBlockCount(samples, channels) blocks, or the file's size will not pass
// PeakFileMatches.
bool WritePeakFile(TempWriteFile& file, int channels, std::int64_t samples, const PeakLevel& level0) {
    const PeakFileHeader header = HeaderFor(channels, samples);
    if (!file.Write(&header, sizeof header)) return false;
    PeakLevel level = level0;
    for (int l = 0; l < kPeakLevels; ++l) {
        // Each level is folded from the one just written, so the samples are not needed again.
        if (l > 0) level = FoldPeakLevel(level, channels);
        if (!file.Write(level.data(), level.size() * sizeof(PeakPair))) return false;
    }
    return true;
}

bool PeakFileMatches(int fd, int channels, std::int64_t samples) {
    PeakFileHeader header{};
    if (::pread(fd, &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) return false;
    const PeakFileHeader expected = HeaderFor(channels, samples);
    if (std::memcmp(&header, &expected, sizeof header) != 0) return false;
    struct stat st {};
    // The header alone would also match a file cut short after it; the exact size rules that out.
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == LevelOffset(channels, samples, kPeakLevels);
}

PeakLevel ReadPeakBlocks(int fd, int channels, std::int64_t samples, int level, std::int64_t firstBlock,
                         std::int64_t blocks) {
    const std::int64_t total = PeakBlockCount(samples, channels, level);
    // A range reaching outside the level is cut to what exists, so the result may hold fewer
    // blocks than asked for, or none.
    firstBlock = std::clamp<std::int64_t>(firstBlock, 0, total);
    blocks = std::clamp<std::int64_t>(blocks, 0, total - firstBlock);
    PeakLevel pairs(static_cast<std::size_t>(blocks * channels));
    const std::size_t bytes = pairs.size() * sizeof(PeakPair);
    const std::int64_t at = LevelOffset(channels, samples, level) + firstBlock * channels * static_cast<std::int64_t>(sizeof(PeakPair));
    std::size_t done = 0;
    while (done < bytes) {
        const ssize_t got = ::pread(fd, reinterpret_cast<char*>(pairs.data()) + done, bytes - done,
                                    static_cast<off_t>(at + static_cast<std::int64_t>(done)));
        if (got < 0 && errno == EINTR) continue;
        // Covers an error and an early end of the file alike: partly read pairs are discarded, not
        // returned with zeros or empty pairs in the gap.
        if (got <= 0) return {};
        done += static_cast<std::size_t>(got);
    }
    return pairs;
}

PeakLevel ReadPeakLevel(const std::filesystem::path& pcmPath, int channels, std::int64_t samples, int level) {
    // Checked before any arithmetic, since the counts and offsets below are meaningful only for
    // these ranges.
    if (channels < 1 || channels > kMaxChannels || level < 0 || level >= kPeakLevels) return {};
    UniqueFd fd;
    if (!OpenRegularFile(PeakPathFor(pcmPath), fd, O_NOFOLLOW) || !PeakFileMatches(fd.get(), channels, samples)) {
        return {};
    }
    return ReadPeakBlocks(fd.get(), channels, samples, level, 0, PeakBlockCount(samples, channels, level));
}

}  // namespace vt
