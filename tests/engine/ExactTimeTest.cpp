// Typed times kept exact, and the one rule that turns a time into a frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "engine/AudioInfo.h"
#include "engine/ExactTime.h"

namespace vt {
namespace {

TEST(ExactTimeTest, DecimalTextsBecomeTheirFrameHalvesAwayFromZero) {
    struct Row {
        const char* text;
        int rate;
        std::optional<std::int64_t> frame;  // none: not a time
    } rows[] = {
        {"12.345", 44100, 544415},  // 544,414.5, where the double's product is 544,414.4999...
        {"-12.345", 44100, -544415},
        {"0.015", 44100, 662},
        {"1.234", 44100, 54419},
        {".5", 8000, 4000},
        {"3.", 8000, 24000},
        {"+1", 8000, 8000},
        {"0.0000625", 8000, 1},  // half a frame
        {"0.000062499", 8000, 0},
        {"0.00006249995", 8000, 1},  // the tenth decimal rounds to the nanosecond: 62,500 ns
        {"99999999999999999999", 8000, 73786976294838},  // saturates at 2^63 - 1 ns, about 292 years
        {"", 8000, std::nullopt},
        {".", 8000, std::nullopt},
        {"1.2345e1", 44100, 544415},
        {"12345e-3", 44100, 544415},
        {"0.00012345E+5", 44100, 544415},
        {"1e300", 8000, 73786976294838},
        {"0e300", 8000, 0},
        {"1e-300", 8000, 0},
        {"1e", 8000, std::nullopt},
        {"e3", 8000, std::nullopt},
        {" 1", 8000, std::nullopt},
        {"1.2.3", 8000, std::nullopt},
        {"inf", 8000, std::nullopt},
        {"--1", 8000, std::nullopt},
        {"1", 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const std::optional<ExactTime> time = ExactTime::ParseDecimal(row.text);
        ASSERT_EQ(time.has_value(), row.frame.has_value());
        if (time) {
            EXPECT_EQ(time->FrameAt(row.rate), *row.frame);
        }
    }
}

// Whatever holds a time as a double (a click, the journal) gets the frame the typed text gets,
// and the seconds of a frame give that frame back, at every channel count.
TEST(ExactTimeTest, SecondsAsDoublesFollowTheSameRule) {
    for (const int channels : {1, 2, 6}) {
        SCOPED_TRACE(channels);
        AudioInfo info;
        info.sampleRate = 44100;
        info.channels = channels;
        EXPECT_EQ(info.SecondsToFrames(12.345), 544415);
        EXPECT_EQ(info.SecondsToFrames(0.015), 662);
        EXPECT_EQ(info.SecondsToOffset(0.015), 662 * channels);
        EXPECT_EQ(info.SecondsToFrames(-0.5), 0);
        for (const std::int64_t frame : {std::int64_t{1}, std::int64_t{544415}, std::int64_t{476'280'000}}) {
            EXPECT_EQ(info.SecondsToFrames(info.FramesToSeconds(frame)), frame) << frame;
        }
    }
}

}  // namespace
}  // namespace vt
