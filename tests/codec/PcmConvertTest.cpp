#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <vector>

#include "codec/PcmConvert.h"
#include "tests/support/AllocationFaults.h"
#include "tests/support/TestSupport.h"

namespace vt {
namespace {

// A 440 Hz sine on channel 0; every further channel c holds the constant level 1000 * c, so
// a mixed up or dropped channel shows.
std::vector<std::int16_t> MakeInput(int rate, int channels, std::int64_t frames) {
    std::vector<std::int16_t> samples;
    samples.reserve(static_cast<std::size_t>(frames * channels));
    for (std::int64_t f = 0; f < frames; ++f) {
        const double t = static_cast<double>(f) / rate;
        samples.push_back(static_cast<std::int16_t>(std::lround(12000.0 * std::sin(2 * std::numbers::pi * 440.0 * t))));
        for (int c = 1; c < channels; ++c) samples.push_back(static_cast<std::int16_t>(1000 * c));
    }
    return samples;
}

double Rms(const std::vector<std::int16_t>& samples, std::size_t first, std::size_t count, std::size_t step) {
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double v = samples[first + i * step];
        sum += v * v;
    }
    return std::sqrt(sum / static_cast<double>(count));
}

struct RateCase {
    const char* name;
    int inRate, inChannels, outRate, outChannels;
    double seconds;  // over ten seconds spans several blocks
};

class ConvertRates : public ::testing::TestWithParam<RateCase> {};

TEST_P(ConvertRates, KeepsLengthChannelsAndTail) {
    const RateCase c = GetParam();
    ScopedTempFolder dir;
    const auto inFrames = static_cast<std::int64_t>(c.seconds * c.inRate);
    std::vector<std::int16_t> input = MakeInput(c.inRate, c.inChannels, inFrames);
    input.push_back(77);  // a partial last frame (a single sample of a multi-channel frame)
    if (c.inChannels == 1) input.pop_back();
    ASSERT_TRUE(test::WritePcm(dir.path() / "in.pcm", input));

    const Status s =
        ConvertPcmFile(dir.path() / "in.pcm", {c.inRate, c.inChannels}, dir.path() / "out.pcm", {c.outRate, c.outChannels});
    ASSERT_TRUE(s) << s.message();
    const auto out = test::ReadPcm(dir.path() / "out.pcm");
    ASSERT_EQ(out.size() % c.outChannels, 0u);
    const auto outFrames = static_cast<std::int64_t>(out.size()) / c.outChannels;
    // The converter is drained: the output is as long as the rate ratio says, to a frame or two.
    const double expected = static_cast<double>(inFrames) * c.outRate / c.inRate;
    EXPECT_NEAR(static_cast<double>(outFrames), expected, 2.0);

    // The sine stays at its level right up to the end (the tail is not lost) ...
    const auto ch = static_cast<std::size_t>(c.outChannels);
    const std::size_t window = static_cast<std::size_t>(c.outRate) / 20;  // 50 ms
    const double middle = Rms(out, (static_cast<std::size_t>(outFrames) / 2) * ch, window, ch);
    const double tail = Rms(out, (static_cast<std::size_t>(outFrames) - window - 40) * ch, window, ch);
    EXPECT_GT(middle, 4000);  // mono spreads over both channels at -3 dB
    EXPECT_NEAR(tail, middle, middle * 0.03);
    // ... and every channel keeps its own content.
    const std::size_t mid = (static_cast<std::size_t>(outFrames) / 2) * ch;
    if (c.inChannels == c.outChannels) {
        for (std::size_t k = 1; k < ch; ++k) EXPECT_NEAR(out[mid + k], 1000.0 * static_cast<double>(k), 2) << k;
    } else if (c.inChannels == 1) {
        for (std::size_t k = 1; k < ch; ++k) EXPECT_EQ(out[mid + k], out[mid]) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    PcmConvert, ConvertRates,
    ::testing::Values(RateCase{"mono22050_to_stereo44100", 22050, 1, 44100, 2, 11.0},
                      RateCase{"stereo48000_to_stereo44100", 48000, 2, 44100, 2, 1.0},
                      RateCase{"ten_channels_22050_to_48000", 22050, 10, 48000, 10, 1.0}),
    [](const auto& param) { return std::string(param.param.name); });

// The blocks have a size of their own: at the highest rate with eight channels, ten seconds
// would be 123 MB. With every allocation of 4 MiB or more failing, the conversion still runs;
// running out of memory in it is a failure, not an abort.
TEST(PcmConvertTest, BlocksStayBelowAFewMegabytesAtTheHighestRate) {
    ScopedTempFolder dir;
    ASSERT_TRUE(test::WritePcm(dir.path() / "in.pcm", MakeInput(768'000, 8, 200'000)));
    const PcmFormat highest{768'000, 8};
    const PcmFormat half{384'000, 8};
    Status status;
    {
        test::FailLargeAllocations fail(4u << 20);
        status = ConvertPcmFile(dir.path() / "in.pcm", highest, dir.path() / "out.pcm", half);
    }
    ASSERT_TRUE(status) << status.message();
    EXPECT_NEAR(static_cast<double>(test::ReadPcm(dir.path() / "out.pcm").size()) / 8, 100'000, 2);

    {
        test::FailLargeAllocations fail(64u << 10);
        status = ConvertPcmFile(dir.path() / "in.pcm", highest, dir.path() / "small.pcm", half);
    }
    EXPECT_EQ(status.kind(), ErrorKind::OutOfMemory) << status.message();
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "small.pcm"));
}

TEST(PcmConvertTest, EqualFormatsCopyWholeFramesUnchanged) {
    ScopedTempFolder dir;
    std::vector<std::int16_t> input = MakeInput(44100, 2, 30001);
    ASSERT_TRUE(test::WritePcm(dir.path() / "in.pcm", input));
    std::ofstream(dir.path() / "in.pcm", std::ios::app | std::ios::binary).write("\x01\x02\x03", 3);

    ASSERT_TRUE(ConvertPcmFile(dir.path() / "in.pcm", {44100, 2}, dir.path() / "out.pcm", {44100, 2}));
    EXPECT_EQ(test::ReadPcm(dir.path() / "out.pcm"), input);
}

TEST(PcmConvertTest, EmptyInputGivesEmptyOutput) {
    ScopedTempFolder dir;
    std::ofstream(dir.path() / "in.pcm").close();
    ASSERT_TRUE(ConvertPcmFile(dir.path() / "in.pcm", {22050, 1}, dir.path() / "out.pcm", {44100, 2}));
    ASSERT_TRUE(std::filesystem::exists(dir.path() / "out.pcm"));
    EXPECT_EQ(std::filesystem::file_size(dir.path() / "out.pcm"), 0u);
}

TEST(PcmConvertTest, FailuresLeaveNoOutput) {
    ScopedTempFolder dir;
    const PcmFormat mono{22050, 1};
    const PcmFormat stereo{44100, 2};
    ASSERT_TRUE(test::WritePcm(dir.path() / "in.pcm", MakeInput(22050, 1, 1000)));

    EXPECT_EQ(ConvertPcmFile(dir.path() / "missing.pcm", mono, dir.path() / "a.pcm", stereo).kind(),
              ErrorKind::OpenFailed);
    EXPECT_EQ(ConvertPcmFile(dir.path() / "in.pcm", mono, dir.path() / "no" / "b.pcm", stereo).kind(),
              ErrorKind::WriteFailed);
    EXPECT_EQ(ConvertPcmFile(dir.path() / "in.pcm", mono, dir.path() / "c.pcm", {44100, 0}).kind(),
              ErrorKind::InvalidArgument);
    EXPECT_EQ(ConvertPcmFile(dir.path() / "in.pcm", {0, 1}, dir.path() / "d.pcm", stereo).kind(),
              ErrorKind::InvalidArgument);
    // Rates outside the working range, whose blocks and outputs would have no bound.
    EXPECT_EQ(ConvertPcmFile(dir.path() / "in.pcm", {768'001, 1}, dir.path() / "e.pcm", stereo).kind(),
              ErrorKind::InvalidArgument);
    EXPECT_EQ(ConvertPcmFile(dir.path() / "in.pcm", {2'116'800'000, 1}, dir.path() / "f.pcm", stereo).kind(),
              ErrorKind::InvalidArgument);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
}  // namespace vt
