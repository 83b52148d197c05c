// The double buffer on its own, with small halves so that a range crosses many of them, and
// device requests of changing sizes so that halves run out inside a request.

#include <gtest/gtest.h>

#include <algorithm>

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
