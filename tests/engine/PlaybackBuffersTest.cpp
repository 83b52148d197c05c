// The double buffer on its own, with small halves so that a range crosses many of them, and
// device requests of changing sizes so that halves run out inside a request.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "base/ScopedTempFolder.h"
#include "engine/PlaybackBuffers.h"
#include "tests/support/AllocationFaults.h"
#include "tests/support/FileAudioDevice.h"
#include "tests/support/TestSupport.h"

namespace vt {
namespace {

// Samples per half in these tests: 351 stereo frames, 100 frames of seven channels. Requests
// stay below one half, as the device's do.
constexpr std::int64_t kSmallChunk = 702;
constexpr std::int64_t kRequestFrames[] = {1, 3, 17, 64, 40};

struct RangeCase {
    const char* name;
    int channels;
    std::int64_t startFrame;
    std::int64_t frames;  // of the range
};

void PrintTo(const RangeCase& c, std::ostream* out) { *out << c.name; }

class PlaybackBuffersRange : public ::testing::TestWithParam<RangeCase> {};

// Renders until the end, loading handed-back halves between callbacks as the playback thread
// would. `refillEvery` > 1 lets the callback run ahead of the loading to force underruns.
std::vector<std::int16_t> RenderAll(PlaybackBuffers& buffers, int channels, int refillEvery = 1) {
    std::vector<std::int16_t> out;
    for (int call = 0; call < 100000; ++call) {
        const std::int64_t frames = kRequestFrames[call % std::size(kRequestFrames)];
        std::vector<std::int16_t> request(static_cast<std::size_t>(frames * channels), -7);
        const bool finished = buffers.Render(request.data(), frames);
        out.insert(out.end(), request.begin(), request.end());
        if (finished) return out;
        if (call % refillEvery == 0) {
            EXPECT_TRUE(buffers.RefillBuffer().ok());
        }
    }
    ADD_FAILURE() << "the range never ended";
    return out;
}

TEST_P(PlaybackBuffersRange, DeliversTheRangeInOrderThenSilence) {
    const RangeCase& c = GetParam();
    ScopedTempFolder folder("vt-buffers");
    const auto file = folder.path() / "0.pcm";
    const std::int64_t fileFrames = c.startFrame + c.frames + 5;
    ASSERT_TRUE(test::WritePcm(file, test::Pattern(0, fileFrames * c.channels)));

    PlaybackBuffers buffers(kSmallChunk);
    const SampleSpan range{c.startFrame * c.channels, (c.startFrame + c.frames) * c.channels};
    ASSERT_TRUE(buffers.Prepare(file, range, c.channels).ok());
    const std::vector<std::int16_t> out = RenderAll(buffers, c.channels);

    const std::vector<std::int16_t> expected = test::Pattern(range.start, range.size());
    ASSERT_GE(out.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin())) << "range not delivered in order";
    EXPECT_TRUE(std::all_of(out.begin() + range.size(), out.end(), [](std::int16_t s) { return s == 0; }))
        << "the rest of the last request is not silence";
    EXPECT_EQ(buffers.deliveredSamples(), range.size());
    EXPECT_EQ(buffers.underruns(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, PlaybackBuffersRange,
    ::testing::Values(RangeCase{"Empty", 2, 10, 0}, RangeCase{"WithinOneHalf", 2, 3, 31},
                      RangeCase{"ExactlyOneHalf", 2, 0, 351}, RangeCase{"ExactlyTwoHalves", 1, 7, 1404},
                      RangeCase{"OneFrameOverTwoHalves", 2, 1, 703}, RangeCase{"ManyHalves", 1, 0, 5000},
                      // 702 samples are not whole frames of seven channels: each half takes 100 frames.
                      RangeCase{"SevenChannels", 7, 2, 301}),
    [](const auto& testParam) { return std::string(testParam.param.name); });

TEST(PlaybackBuffers, LateLoadingPlaysSilenceAndResumesWhereItLeftOff) {
    ScopedTempFolder folder("vt-buffers");
    const auto file = folder.path() / "0.pcm";
    ASSERT_TRUE(test::WritePcm(file, test::Pattern(0, 10000)));
    PlaybackBuffers buffers(kSmallChunk);
    ASSERT_TRUE(buffers.Prepare(file, {0, 10000}, 2).ok());

    const std::vector<std::int16_t> out = RenderAll(buffers, 2, /*refillEvery=*/20);

    EXPECT_GT(buffers.underruns(), 0);
    std::vector<std::int16_t> sound;
    std::copy_if(out.begin(), out.end(), std::back_inserter(sound), [](std::int16_t s) { return s != 0; });
    EXPECT_EQ(sound, test::Pattern(0, 10000)) << "a late half must delay the sound, not skip or repeat it";
    EXPECT_EQ(buffers.deliveredSamples(), 10000);
}

TEST(PlaybackBuffers, FileShorterThanTheRangeEndsThePlaybackWithWhatWasRead) {
    ScopedTempFolder folder("vt-buffers");
    const auto file = folder.path() / "0.pcm";
    ASSERT_TRUE(test::WritePcm(file, test::Pattern(0, 1600)));
    PlaybackBuffers buffers(kSmallChunk);
    ASSERT_TRUE(buffers.Prepare(file, {0, 4000}, 2).ok());  // the first two halves are there

    std::vector<std::int16_t> out;
    Status refill;
    bool finished = false;
    for (int call = 0; call < 1000 && !finished; ++call) {
        std::vector<std::int16_t> request(32 * 2);
        finished = buffers.Render(request.data(), 32);
        out.insert(out.end(), request.begin(), request.end());
        if (Status s = buffers.RefillBuffer(); !s) refill = s;
    }
    EXPECT_TRUE(finished);
    EXPECT_EQ(refill.kind(), ErrorKind::ReadFailed) << refill.message();
    EXPECT_EQ(test::WithoutOuterSilence(out), test::Pattern(0, 1600));
}

// The places a playback goes through, in order: from `from` to `firstSeam`, then passes of
// `range` (a loop; without one it ends at the first seam).
struct Course {
    SampleSpan range;
    std::int64_t from = 0;
    std::int64_t firstSeam = 0;

    std::int64_t FirstPass() const { return firstSeam - from; }
    std::int64_t At(std::int64_t i) const {
        return i < FirstPass() ? from + i : range.start + (i - FirstPass()) % range.size();
    }
    bool IsSeam(std::int64_t i) const {
        return i == FirstPass() || (i > FirstPass() && (i - FirstPass()) % range.size() == 0);
    }
};

// How many samples of `out` from `at` follow `course` from its start.
std::int64_t Following(const std::vector<std::int16_t>& out, std::size_t at, const Course& course) {
    std::int64_t i = 0;
    while (at + static_cast<std::size_t>(i) < out.size() && out[at + static_cast<std::size_t>(i)] == test::PatternSample(course.At(i))) ++i;
    return i;
}

// Renders until the end as RenderAll does; after each request `after` may seek or turn the loop
// (given the frames rendered so far). Each sample of a request must be where OffsetAt says the
// sound was: the place just after it, less one frame.
std::vector<std::int16_t> RenderChecked(PlaybackBuffers& buffers, int channels,
                                        const std::function<void(std::int64_t)>& after) {
    std::vector<std::int16_t> out;
    int misplaced = 0;
    for (int call = 0; call < 100000; ++call) {
        const std::int64_t frames = kRequestFrames[call % std::size(kRequestFrames)];
        std::vector<std::int16_t> request(static_cast<std::size_t>(frames * channels), -7);
        const std::int64_t before = buffers.deliveredSamples();
        const bool finished = buffers.Render(request.data(), frames);
        for (std::int64_t k = 0; k < buffers.deliveredSamples() - before && misplaced < 3; k += channels) {
            const std::int64_t place = buffers.OffsetAt(before + k + channels) - channels;
            if (test::PatternSample(place) != request[static_cast<std::size_t>(k)]) {
                ADD_FAILURE() << "sample " << before + k << " is reported at offset " << place;
                ++misplaced;
            }
        }
        out.insert(out.end(), request.begin(), request.end());
        if (finished) return out;
        after(static_cast<std::int64_t>(out.size()) / channels);
        EXPECT_TRUE(buffers.RefillBuffer().ok());
    }
    ADD_FAILURE() << "the sound never ended";
    return out;
}

// The loop goes around the range without a gap or a repeated sample at any seam, and ends at
// the first seam after it is turned off.
struct LoopCase {
    const char* name;
    int channels;
    std::int64_t startFrame;  // of the range
    std::int64_t frames;
    std::int64_t fromFrame;  // where the sound starts
    bool loopAtStart;        // else turned on after 50 frames
    std::int64_t offAfterFrames;
};

void PrintTo(const LoopCase& c, std::ostream* out) { *out << c.name; }

class PlaybackBuffersLoop : public ::testing::TestWithParam<LoopCase> {};

TEST_P(PlaybackBuffersLoop, GoesAroundTheRangeUntilTurnedOffThenEndsAtASeam) {
    const LoopCase& c = GetParam();
    ScopedTempFolder folder("vt-buffers");
    const auto file = folder.path() / "0.pcm";
    const std::int64_t ch = c.channels;
    ASSERT_TRUE(test::WritePcm(file, test::Pattern(0, (c.startFrame + c.frames + 5) * ch)));
    const SampleSpan range{c.startFrame * ch, (c.startFrame + c.frames) * ch};
    const Course course{range, c.fromFrame * ch, range.end};

    PlaybackBuffers buffers(kSmallChunk);
    ASSERT_TRUE(buffers.Prepare(file, range, c.channels, c.fromFrame * ch, c.loopAtStart).ok());
    std::int64_t offAt = -1;
    const std::vector<std::int16_t> out = RenderChecked(buffers, c.channels, [&](std::int64_t frames) {
        if (offAt >= 0) return;
        if (frames >= 50) buffers.SetLoop(true);
        if (frames >= c.offAfterFrames) {
            buffers.SetLoop(false);
            offAt = frames * ch;
        }
    });

    ASSERT_GT(offAt, 0) << "ended before the loop was turned off";
    const std::int64_t sound = Following(out, 0, course);
    EXPECT_TRUE(course.IsSeam(sound)) << "the sound breaks off " << sound << " samples in, not at a seam";
    EXPECT_GE(sound, offAt) << "ended before the loop was turned off";
    EXPECT_LE(sound, offAt + range.size()) << "went on past the seam after the loop was turned off";
    EXPECT_TRUE(std::all_of(out.begin() + sound, out.end(), [](std::int16_t s) { return s == 0; }))
        << "not silence after the end";
    EXPECT_EQ(buffers.deliveredSamples(), sound);
    EXPECT_EQ(buffers.underruns(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Loops, PlaybackBuffersLoop,
    ::testing::Values(LoopCase{"LongerThanAHalf", 2, 5, 800, 5, true, 2000},
                      // Many seams inside one device request; the passes are copied in memory.
                      LoopCase{"ShorterThanARequest", 2, 10, 3, 10, true, 200},
                      LoopCase{"OneFrame", 1, 4, 1, 4, true, 300},
                      // A cursor plays on from its place and loops the whole audio.
                      LoopCase{"FromTheCursorAroundTheWholeAudio", 1, 0, 900, 600, true, 1500},
                      LoopCase{"SevenChannels", 7, 2, 150, 2, true, 500},
                      LoopCase{"TurnedOnWhilePlaying", 2, 0, 500, 0, false, 1200}),
    [](const auto& testParam) { return std::string(testParam.param.name); });

// A seek drops what was read ahead, keeps the old place sounding until the new one is loaded,
// then goes on from exactly the asked sample: no gap, nothing of the old place after it, and
// nothing of a seek that a later one replaced.
struct SeekCase {
    const char* name;
    int channels;
    std::int64_t fileFrames;
    std::int64_t startFrame;  // of the range
    std::int64_t frames;
    bool loop;
    std::int64_t targetFrame;
    std::int64_t replacedByFrame;  // a second seek (-1: none)
    int callsBetween;              // requests rendered between the two seeks
    std::int64_t expectedSeamFrame;  // where the pass from the target ends
};

void PrintTo(const SeekCase& c, std::ostream* out) { *out << c.name; }

class PlaybackBuffersSeek : public ::testing::TestWithParam<SeekCase> {};

TEST_P(PlaybackBuffersSeek, GoesOnFromTheAskedSample) {
    const SeekCase& c = GetParam();
    ScopedTempFolder folder("vt-buffers");
    const auto file = folder.path() / "0.pcm";
    const std::int64_t ch = c.channels;
    ASSERT_TRUE(test::WritePcm(file, test::Pattern(0, c.fileFrames * ch)));
    const SampleSpan range{c.startFrame * ch, (c.startFrame + c.frames) * ch};
    const std::int64_t landing = (c.replacedByFrame >= 0 ? c.replacedByFrame : c.targetFrame) * ch;
    const Course before{range, range.start, range.end};
    const Course after{range, std::min(landing, c.fileFrames * ch), c.expectedSeamFrame * ch};

    PlaybackBuffers buffers(kSmallChunk);
    ASSERT_TRUE(buffers.Prepare(file, range, c.channels, std::nullopt, c.loop).ok());
    std::int64_t soughtAt = -1;
    int calls = 0;
    std::int64_t offAt = -1;
    const std::vector<std::int16_t> out = RenderChecked(buffers, c.channels, [&](std::int64_t frames) {
        if (soughtAt < 0 && frames >= 60) {
            buffers.Seek(c.targetFrame * ch);
            soughtAt = frames * ch;
            if (c.replacedByFrame >= 0 && c.callsBetween == 0) buffers.Seek(c.replacedByFrame * ch);
        } else if (soughtAt >= 0 && ++calls == c.callsBetween && c.replacedByFrame >= 0) {
            // The first seek's lead is loaded now, and never played.
            EXPECT_TRUE(buffers.RefillBuffer().ok());
            buffers.Seek(c.replacedByFrame * ch);
        }
        if (c.loop && frames >= 1000 && offAt < 0) {
            buffers.SetLoop(false);
            offAt = frames * ch;
        }
    });

    ASSERT_GE(soughtAt, 0) << "ended before the seek";
    // The half playing at the seek may run out before the lead of the new place is loaded: one
    // wait in silence, no more.
    EXPECT_LE(buffers.underruns(), 1);
    std::vector<std::int16_t> heard = out;
    std::erase(heard, std::int16_t{0});
    const std::int64_t jumped = Following(heard, 0, before);
    EXPECT_GE(jumped, soughtAt) << "the old place stopped sounding before the seek";
    EXPECT_LE(jumped, soughtAt + 3 * 64 * ch) << "the seek took more than a few requests";
    const std::int64_t sound = Following(heard, static_cast<std::size_t>(jumped), after);
    if (c.loop) {
        EXPECT_TRUE(after.IsSeam(sound)) << "breaks off " << sound << " samples after the seek";
        EXPECT_GE(jumped + sound, offAt);
    } else {
        EXPECT_EQ(sound, after.FirstPass()) << "from the asked sample to the end of its pass, exactly";
    }
    EXPECT_EQ(static_cast<std::int64_t>(heard.size()), jumped + sound) << "sound after the end";
}

INSTANTIATE_TEST_SUITE_P(
    Seeks, PlaybackBuffersSeek,
    ::testing::Values(SeekCase{"AheadInTheRange", 2, 3000, 100, 2400, false, 1800, -1, 0, 2500},
                      SeekCase{"BackBeforeTheRangeStart", 2, 3000, 100, 2400, false, 20, -1, 0, 2500},
                      SeekCase{"PastTheRangeRunsToTheFileEnd", 2, 3000, 100, 2400, false, 2700, -1, 0, 3000},
                      SeekCase{"ToTheFileEndEndsAtOnce", 2, 3000, 100, 2400, false, 3000, -1, 0, 3000},
                      SeekCase{"PastTheFileEndIsItsEnd", 2, 3000, 100, 2400, false, 9000, -1, 0, 3000},
                      SeekCase{"ASecondSeekAtOnceReplacesTheFirst", 2, 3000, 100, 2400, false, 1800, 600, 0, 2500},
                      SeekCase{"ASecondSeekAfterTheFirstWasLoaded", 2, 3000, 100, 2400, false, 1800, 600, 1, 2500},
                      SeekCase{"WhileLoopingPastTheRangeThenAroundIt", 2, 3000, 100, 300, true, 2700, -1, 0, 3000},
                      SeekCase{"SevenChannels", 7, 700, 0, 600, false, 450, -1, 0, 600}),
    [](const auto& testParam) { return std::string(testParam.param.name); });

// Memory for the halves is taken on the first play; without it the playback is refused as
// what it is, not as a device fault.
TEST(PlaybackBuffers, HalvesThatCannotBeHadAreOutOfMemory) {
    ScopedTempFolder folder("vt-buffers");
    const auto file = folder.path() / "0.pcm";
    ASSERT_TRUE(test::WritePcm(file, test::Pattern(0, 1600)));
    PlaybackBuffers buffers;
    Status prepared;
    {
        test::FailLargeAllocations fail(1u << 20);
        prepared = buffers.Prepare(file, {0, 1600}, 2);
    }
    EXPECT_EQ(prepared.kind(), ErrorKind::OutOfMemory) << prepared.message();
}

}  // namespace
}  // namespace vt
