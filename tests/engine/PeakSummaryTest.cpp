#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <vector>

#include "base/ScopedTempFolder.h"
#include "base/TempWriteFile.h"
#include "engine/ClipboardEdits.h"
#include "engine/PeakLoader.h"
#include "engine/PeakSummary.h"
#include "tests/engine/EditFixture.h"
#include "tests/support/ExpectedPeaks.h"
#include "tests/support/TestSupport.h"

namespace vt {
namespace {

using test::Samples;

// Different in every channel and along the file, with long runs of one sign so that a
// minimum or maximum taken from the wrong channel or block shows.
Samples Wave(std::int64_t frames, int channels) {
    Samples s;
    for (std::int64_t f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            const int v = static_cast<int>((f * (7 + c * 13) + c * 5000) % 60001) - 30000;
            s.push_back(static_cast<std::int16_t>(c % 2 ? v / 3 : v));
        }
    }
    return s;
}

void WriteRaw(const std::filesystem::path& path, const void* data, std::size_t bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(bytes));
}

// The builder folds samples handed over in any order and any cut (inside a frame, across
// blocks), runs of zeros, and whole blocks taken from another builder, into the same summary
// a plain pass gives.
TEST(PeakSummary, PiecesInAnyOrderGiveThePlainSummary) {
    struct Row {
        const char* name;
        int channels;
        std::int64_t frames;
        std::int64_t zerosFrom;  // zero samples from here (interleaved position) ...
        std::int64_t zeros;      // ... this many; odd counts end inside a frame
    } rows[] = {
        {"mono, a partial last block", 1, 1000, 300, 7},
        {"stereo, zeros inside a frame", 2, 2000, 511, 3},
        {"three channels", 3, 777, 0, 0},
        {"eight channels, zeros over blocks", 8, 600, 100, 4000},
    };
    std::mt19937 random(26);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Samples samples = Wave(row.frames, row.channels);
        for (std::int64_t i = row.zerosFrom; i < row.zerosFrom + row.zeros; ++i) samples[static_cast<std::size_t>(i)] = 0;
        const auto total = static_cast<std::int64_t>(samples.size());

        // Cut the samples (without the zeros) into pieces of odd sizes and add them shuffled,
        // the second half through a builder of its own that is merged in.
        std::vector<std::pair<std::int64_t, std::int64_t>> pieces;
        for (std::int64_t at = 0; at < total;) {
            std::int64_t size = 1 + static_cast<std::int64_t>(random() % 1500);
            if (at < row.zerosFrom && at + size > row.zerosFrom) size = row.zerosFrom - at;
            if (at == row.zerosFrom && row.zeros > 0) size = row.zeros;
            size = std::min(size, total - at);
            pieces.emplace_back(at, size);
            at += size;
        }
        std::shuffle(pieces.begin(), pieces.end(), random);
        PeakSummaryBuilder whole(row.channels);
        PeakSummaryBuilder other(row.channels);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const auto [at, size] = pieces[i];
            PeakSummaryBuilder& into = i % 2 ? other : whole;
            if (at == row.zerosFrom && row.zeros > 0) {
                into.AddZeros(at, size);
            } else {
                into.Add(at, samples.data() + at, static_cast<std::size_t>(size));
            }
        }
        whole.Merge(other);
        EXPECT_EQ(whole.Finish(total), test::ExpectedPeaks(samples, row.channels));
    }
}

TEST(PeakSummary, TheFileHoldsThreeLevelsAndIsReadOnlyForItsVersion) {
    ScopedTempFolder folder("vt-peaks");
    const auto pcm = folder.path() / "0.pcm";
    constexpr int kChannels = 2;
    const std::int64_t frames = PeakLevelFrames(2) + 5000;  // two blocks at the coarsest level
    const Samples samples = Wave(frames, kChannels);
    const auto total = static_cast<std::int64_t>(samples.size());
    const PeakLevel level0 = test::ExpectedPeaks(samples, kChannels);
    {
        TempWriteFile file;
        ASSERT_TRUE(file.Open(PeakPathFor(pcm)));
        ASSERT_TRUE(WritePeakFile(file, kChannels, total, level0));
        ASSERT_TRUE(file.Commit());
    }
    EXPECT_EQ(ReadPeakLevel(pcm, kChannels, total, 0), level0);
    const PeakLevel level1 = ReadPeakLevel(pcm, kChannels, total, 1);
    const PeakLevel level2 = ReadPeakLevel(pcm, kChannels, total, 2);
    ASSERT_EQ(static_cast<std::int64_t>(level1.size()), PeakBlockCount(total, kChannels, 1) * kChannels);
    ASSERT_EQ(level2.size(), 2u * kChannels);
    EXPECT_EQ(level1, FoldPeakLevel(level0, kChannels));
    EXPECT_EQ(level2, FoldPeakLevel(level1, kChannels));
    // The coarsest level's first block is the whole first 65536 frames of each channel.
    PeakPair left, right;
    for (std::int64_t f = 0; f < PeakLevelFrames(2); ++f) {
        left.Fold(samples[static_cast<std::size_t>(2 * f)]);
        right.Fold(samples[static_cast<std::size_t>(2 * f + 1)]);
    }
    EXPECT_EQ(level2[0], left);
    EXPECT_EQ(level2[1], right);

    // Another version's length or channels, a shortened file: nothing.
    EXPECT_TRUE(ReadPeakLevel(pcm, kChannels, total - 2, 0).empty());
    EXPECT_TRUE(ReadPeakLevel(pcm, 1, total, 0).empty());
    std::filesystem::resize_file(PeakPathFor(pcm), std::filesystem::file_size(PeakPathFor(pcm)) - 4);
    EXPECT_TRUE(ReadPeakLevel(pcm, kChannels, total, 0).empty());
}

// A summary of the earlier shape (one peak per block for all channels, no header), as a
// session kept from before leaves it, is built again from the version and kept in the new
// shape; so is one that does not describe the version.
TEST(PeakSummary, AnEarlierShapeOrAStaleSummaryIsBuiltAgainFromTheVersion) {
    ScopedTempFolder folder("vt-peaks");
    const auto pcm = folder.path() / "0.pcm";
    constexpr int kChannels = 2;
    const Samples samples = Wave(5000, kChannels);
    const auto total = static_cast<std::int64_t>(samples.size());
    ASSERT_TRUE(test::WritePcm(pcm, samples));
    const PeakLevel level0 = test::ExpectedPeaks(samples, kChannels);

    const std::vector<std::uint16_t> earlierShape(static_cast<std::size_t>(PeakBlockCount(total, kChannels)), 999);
    const Samples other = Wave(4000, kChannels);
    const struct {
        const char* name;
        const void* data;
        std::size_t bytes;
    } stale[] = {
        {"the earlier shape", earlierShape.data(), earlierShape.size() * 2},
        {"a summary of another version", nullptr, 0},
        {"an empty file", "", 0},
    };
    for (const auto& row : stale) {
        SCOPED_TRACE(row.name);
        if (row.data) {
            WriteRaw(PeakPathFor(pcm), row.data, row.bytes);
        } else {
            TempWriteFile file;
            ASSERT_TRUE(file.Open(PeakPathFor(pcm)));
            ASSERT_TRUE(WritePeakFile(file, kChannels, static_cast<std::int64_t>(other.size()),
                                      test::ExpectedPeaks(other, kChannels)));
            ASSERT_TRUE(file.Commit());
        }
        ASSERT_TRUE(ReadPeakLevel(pcm, kChannels, total).empty());
        const std::vector<PeakLevel> levels = LoadPeakLevels(pcm, kChannels, 1);
        ASSERT_EQ(levels.size(), 2u);
        EXPECT_EQ(levels[0], FoldPeakLevel(level0, kChannels));
        EXPECT_EQ(ReadPeakLevel(pcm, kChannels, total), level0) << "not kept in the new shape";
    }
    // A stop asked for before the pass ends it with nothing.
    std::filesystem::remove(PeakPathFor(pcm));
    std::stop_source stop;
    stop.request_stop();
    EXPECT_TRUE(LoadPeakLevels(pcm, kChannels, 1, stop.get_token()).empty());
}

// An edit of a version whose summary has the earlier shape (a restored session of an earlier
// release) reads the copied ranges back, also whole blocks at the same block phase, which a
// summary of the new shape would have supplied, and writes the new shape.
class PeakSummaryEdit : public test::EditFixture {};

TEST_F(PeakSummaryEdit, AnEditOverAnEarlierShapeWritesTheNewShape) {
    constexpr int kRate = 8192;
    Open(kRate, 2, Wave(3 * kRate, 2));
    const std::vector<std::uint16_t> earlierShape(
        static_cast<std::size_t>(PeakBlockCount(static_cast<std::int64_t>(original_.size()), 2)), 7);
    WriteRaw(PeakPathFor(session_.GetVersionPath(0)), earlierShape.data(), earlierShape.size() * 2);
    const EditResult result = OnCut(session_, {0.125, 0.375});  // frames 1024 to 3072: whole blocks
    ASSERT_TRUE(result.status) << result.status.message();
    ExpectSummaryMatches();
}

}  // namespace
}  // namespace vt
