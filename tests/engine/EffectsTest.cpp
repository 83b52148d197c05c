/*
 * Checks fades and silence removal by running them on small in-memory recordings and comparing the
 * resulting samples exactly. Table rows pair an input and a selection with the expected output;
 * each row opens its input afresh as version 0, runs one edit on the shared session, then reads
 * back the current version and its peak summary. Further tests cover fades longer than one chunk,
 * silence that begins or ends inside a frame, edits that find nothing to do, and the run finder on
 * its own.
 */
#include <gtest/gtest.h>

#include "engine/ClipboardEdits.h"
#include "engine/Effects.h"
#include "tests/engine/EditFixture.h"

namespace vt {
namespace {

using test::Join;
using test::Loud;
using test::Samples;

class EffectsTest : public test::EditFixture {};

struct FadeRow {
    const char* name;
    int channels;
    Samples input;
    Selection selection;  // at 1,000 Hz one sample of mono lasts 1 ms
    bool fadeIn;
    Samples expect;
};

// Gain is the sample's index within the span divided by the span length: over 4 samples a fade in
// gives 0, 1/4, 2/4, 3/4 and a fade out 4/4, 3/4, 2/4, 1/4. The index counts interleaved samples,
// so the two channels of a stereo frame get slightly different gains.
TEST_F(EffectsTest, FadesScaleEverySampleOfTheSpanAndNothingElse) {
    const FadeRow rows[] = {
        {"fade in over 4 samples", 1, {5, 1000, 1000, 1000, 1000, 7}, {0.001, 0.005}, true, {5, 0, 250, 500, 750, 7}},
        {"fade out over 4 samples", 1, {5, 1000, 1000, 1000, 1000, 7}, {0.001, 0.005}, false, {5, 1000, 750, 500, 250, 7}},
        {"fade in truncates toward zero", 1, {-1000, -1000, -1000}, {0, 1}, true, {0, -333, -666}},
        {"stereo fades per sample of the interleaved stream", 2, {9, 9, 1000, 1000, 1000, 1000, 9, 9}, {0.001, 0.003},
         true, {9, 9, 0, 250, 500, 750, 9, 9}},
        {"-32768 at full gain stays", 1, {-32768, -32768}, {0, 1}, false, {-32768, -16384}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Open(1000, row.channels, row.input);
        const EditResult result = row.fadeIn ? OnFadeIn(session_, row.selection) : OnFadeOut(session_, row.selection);
        ASSERT_TRUE(result.status) << result.status.message();
        EXPECT_TRUE(result.newVersion);
        // The selection comes back as it was passed, even where it runs past the audio, as {0, 1}
        // does on a 3 ms input.
        EXPECT_EQ(result.selection, row.selection);
        EXPECT_EQ(Current(), row.expect);
        ExpectSummaryMatches();
    }
}

TEST_F(EffectsTest, LongFadesFollowTheSingleFloatFormulaAtEverySample) {
    const Samples input = Loud(0, 1'200'001);  // more than one 2 MiB chunk
    Open(1000, 1, input);
    const SampleSpan span{1000, 1'200'001};
    ASSERT_TRUE(OnFadeIn(session_, {1.0, 2000.0}).status);
    const Samples in = Current();
    // Undo returns to the unfaded input, so the fade out is not applied on top of the fade in.
    ASSERT_TRUE(session_.Undo());
    ASSERT_TRUE(OnFadeOut(session_, {1.0, 2000.0}).status);
    const Samples out = Current();
    ASSERT_EQ(in.size(), input.size());
    ASSERT_EQ(out.size(), input.size());
    const auto n = static_cast<float>(span.size());
    for (std::int64_t p = 0; p < static_cast<std::int64_t>(input.size()); ++p) {
        // The index runs from the start of the span, not of a chunk, so a gain that restarted at a
        // chunk boundary would fail here. At p = 1000 it is 0: the fade in yields 0 and the fade
        // out leaves the sample as it was.
        const auto i = p - span.start;
        const float x = input[p];
        // The division comes before the multiplication, all in float; another order or double
        // precision could round differently and change the truncated result.
        const auto fadedIn = p < span.start ? input[p] : static_cast<std::int16_t>(x * (static_cast<float>(i) / n));
        const auto fadedOut =
            p < span.start ? input[p] : static_cast<std::int16_t>(x * (static_cast<float>(span.size() - i) / n));
        ASSERT_EQ(in[p], fadedIn) << "fade in, sample " << p;
        ASSERT_EQ(out[p], fadedOut) << "fade out, sample " << p;
    }
}

// Pieces of 44,100 Hz stereo audio; `removed` marks what silence removal must take out.
struct Piece {
    enum Kind { kLoud, kConstant } kind;
    // Counts interleaved samples of both channels, so 17,640 is 0.2 s at 88,200 samples a second.
    std::int64_t samples;
    std::int16_t value = 0;  // for kConstant
    bool removed = false;
};

struct SilenceRow {
    const char* name;
    std::vector<Piece> pieces;
    // The default reaches far beyond every row's audio and so selects all of it.
    Selection selection{0.0, 100.0};
};

Piece Sound(std::int64_t samples) { return {Piece::kLoud, samples}; }
Piece Quiet(std::int64_t samples, bool removed, std::int16_t value = 0) {
    return {Piece::kConstant, samples, value, removed};
}

// The limit is 0.15 s: 13,230 of 88,200 samples a second. The row with 13,228 is one stereo frame
// short of it and stays. In the last row 40000.0 / 88200 s is frame 20,000, or sample 40,000, just
// where the third piece starts.
TEST_F(EffectsTest, SilenceRemovalTakesOutLongSilentRunsOnly) {
    const SilenceRow rows[] = {
        {"0.2 s of silence between two sounds goes", {Sound(20000), Quiet(17640, true), Sound(20000)}},
        {"0.1 s of silence stays", {Sound(20000), Quiet(8820, false), Sound(20000)}},
        {"magnitudes up to 9 are silent", {Sound(20000), Quiet(17640, true, -9), Sound(20000)}},
        {"magnitude 10 is not silent", {Sound(20000), Quiet(17640, false, 10), Sound(20000)}},
        {"-32768 is never silent", {Sound(20000), Quiet(17640, false, -32768), Sound(20000)}},
        {"the shortest removable run is 13,230 samples", {Sound(20000), Quiet(13230, true), Sound(100), Quiet(13228, false), Sound(100)}},
        {"silence at the end of the span goes", {Sound(20000), Quiet(17640, true)}},
        {"three runs go and the sounds follow in order",
         {Sound(10000), Quiet(14000, true), Sound(10000), Quiet(20000, true), Sound(10000), Quiet(30000, true), Sound(10000)}},
        {"an all-silent span goes whole", {Quiet(20000, true)}},
        {"silence outside the selection stays",
         {Quiet(20000, false), Sound(20000), Quiet(20000, true), Sound(20000)}, {40000.0 / 88200, 100.0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Samples input, expect;
        for (const Piece& piece : row.pieces) {
            // Loud pieces take their values from their place in the input, so a sound that is kept
            // but reordered or cut at the wrong sample no longer matches.
            const auto at = static_cast<std::int64_t>(input.size());
            const Samples samples = piece.kind == Piece::kLoud ? Loud(at, piece.samples)
                                                               : Samples(static_cast<std::size_t>(piece.samples), piece.value);
            input.insert(input.end(), samples.begin(), samples.end());
            if (!piece.removed) expect.insert(expect.end(), samples.begin(), samples.end());
        }
        Open(44100, 2, input);
        const EditResult result = RemoveSilence(session_, row.selection);
        ASSERT_TRUE(result.status) << result.status.message();
        EXPECT_EQ(result.selection, row.selection);
        // A version is added only if samples were removed; otherwise the history stays at version
        // 0.
        EXPECT_EQ(result.newVersion, expect.size() != input.size());
        EXPECT_EQ(session_.historyIndex(), result.newVersion ? 1 : 0);
        EXPECT_TRUE(Current() == expect) << Current().size() << " samples, expected " << expect.size();
        ExpectSummaryMatches();
    }
}

// The run covers samples 20,001 to 37,641. Its start rounds up to 20,002 and its end down to
// 37,640, so 17,638 samples (8,819 frames) go and one silent sample remains on each side.
TEST_F(EffectsTest, SilentRunsInsideFramesShrinkToWholeFramesAndChannelsKeepTheirPlace) {
    // Silence starts on channel 1 of a frame and ends on channel 0 of another.
    const Samples input = Join(Loud(0, 20001), Samples(17640, 0), Loud(37641, 20001));
    Open(44100, 2, input);
    ASSERT_TRUE(RemoveSilence(session_, {0, 100}).status);
    const Samples out = Current();
    // Only the whole frames inside the run went: the run's first and last samples stay.
    EXPECT_TRUE(out == Join(Loud(0, 20001), Samples(2, 0), Loud(37641, 20001)));
    // Loud samples are positive on channel 0 and negative on channel 1, so the sign tells the
    // channel; the two zeros left over have no sign and are skipped.
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] != 0) {
            ASSERT_EQ(out[i] > 0, i % 2 == 0) << "channel swapped at sample " << i;
        }
    }
}

TEST_F(EffectsTest, NothingToRemoveKeepsTheRedoVersions) {
    Open(44100, 2, Loud(0, 40000));
    ASSERT_TRUE(OnFadeIn(session_, {0, 0.1}).status);
    ASSERT_TRUE(session_.Undo());
    const EditResult result = RemoveSilence(session_, {0, 100});
    EXPECT_TRUE(result.status);
    EXPECT_FALSE(result.newVersion);
    // A new edit would replace the redo version and also leave two versions, so the count proves
    // little alone; the Redo that follows shows that the faded version is still there.
    EXPECT_EQ(session_.versionCount(), 2);
    EXPECT_TRUE(session_.Redo());

    // An empty selection succeeds without adding a version.
    const EditResult click = RemoveSilence(session_, {0.1, 0.1});
    EXPECT_TRUE(click.status);
    EXPECT_FALSE(click.newVersion);
}

// Spans are reported from the start position given to the finder: 1000 plus 5 loud samples gives
// 1005, and two quiet chunks of 10,000 end at 21,005. One chunk alone is below the 13,230 samples
// needed for removal, so the run must be joined across the calls.
TEST(SilenceFinderTest, RunsCarryAcrossChunks) {
    SilenceFinder finder(1000);
    const Samples loud(5, 500);
    const Samples quiet(10000, 0);
    finder.Scan(loud.data(), loud.size());
    finder.Scan(quiet.data(), quiet.size());
    finder.Scan(quiet.data(), quiet.size());
    finder.Scan(loud.data(), loud.size());
    EXPECT_EQ(finder.Finish(), (std::vector<SampleSpan>{{1005, 21005}}));
}

}  // namespace
}  // namespace vt
