/*
 * Checks the conversions between time texts, seconds and pixels, and the integer parsing of layout
 * attributes. Most tests are tables of an input and its exact expected result, with the input
 * streamed into the failure message. Together the rows fix the common rules: minutes grow without
 * an hours part, fractions are cut and not rounded, and unreadable input counts as zero.
 */
#include <gtest/gtest.h>

#include "ui/look/Attributes.h"
#include "ui/track/TrackTime.h"

namespace vt::ui {
namespace {

struct LengthStep {
    const char* before;
    int direction;  // +1 up, -1 down
    const char* after;
};

TEST(LengthText, StepsCarryAndBorrowAndNeverGoBelowZero) {
    // A step is one hundredth of a second. An empty text counts as zero, and a lone number is
    // minutes, so "5" steps up to "05:00.01". In the wrapping row, 150 - 1 = 149 becomes 49 and
    // the seconds stay at 10.
    const LengthStep steps[] = {
        {"00:00.99", +1, "00:01.00"},
        {"00:59.99", +1, "01:00.00"},
        {"00:00.00", +1, "00:00.01"},
        {"01:00.00", -1, "00:59.99"},
        {"00:01.00", -1, "00:00.99"},
        {"00:00.01", -1, "00:00.00"},
        {"00:00.00", -1, "00:00.00"},
        {"", -1, "00:00.00"},
        // A typed hundredths part over 100 wraps into range on the way down.
        {"00:10.150", -1, "00:10.49"},
        {"5", +1, "05:00.01"},
    };
    for (const auto& step : steps) {
        const QString before = QString::fromLatin1(step.before);
        const QString after = step.direction > 0 ? IncrementLengthText(before) : DecrementLengthText(before);
        EXPECT_EQ(after.toStdString(), step.after) << step.before << " " << step.direction;
    }
}

TEST(LengthText, ParsesPartsAndReadsJunkAsZero) {
    // Missing parts count from the left, so "1:2" is 60 + 2 = 62 s. An unreadable part is zero by
    // itself: "00:xx.50" keeps its half second.
    struct Case {
        const char* text;
        double seconds;
    } cases[] = {
        {"00:02.50", 2.5}, {"1:2", 62}, {"02:03.04", 123.04}, {"abc", 0}, {"-1:00.00", 0}, {"00:xx.50", 0.5}, {"", 0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(ParseLengthText(QString::fromLatin1(c.text)).Seconds(), c.seconds, 1e-9) << c.text;
    }
}

TEST(LengthText, ALongTextIsBoundedAndCannotOverflow) {
    // Only the first 29 characters count, and each part saturates.
    EXPECT_EQ(IncrementLengthText(QString(100, u'9')).toStdString(), "9999999:00.01");
    EXPECT_DOUBLE_EQ(ParseLengthText(QStringLiteral("00:02.50") + QString(92, u' ')).Seconds(), 2.5);
    // 8 + 21 = 29 characters, so the second time starts just past the limit and must not be read.
    const QString tail = QStringLiteral("00:00.01") + QString(21, u' ') + QStringLiteral("99:99.99") + QString(63, u'x');
    ASSERT_EQ(tail.size(), 100);
    EXPECT_DOUBLE_EQ(ParseLengthText(tail).Seconds(), 0.01);
    EXPECT_EQ(DecrementLengthText(QString(100, u':')).toStdString(), "00:00.00");
}

TEST(PixelTimeText, FollowsTheScale) {
    // The time is pixels / 184 * secondsPerUnit. One pixel at 5 s per unit is 0.027 s, shown as
    // 00.02; at 3600 it is 19.565 s, shown as 19.56.
    struct Case {
        std::int64_t pixels;
        double secondsPerUnit;
        const char* text;
    } cases[] = {
        {0, 1, "00:00.00"},
        {92, 1, "00:00.50"},
        {184 * 61, 1, "01:01.00"},
        {184 * 61 + 46, 1, "01:01.25"},
        {1, 5, "00:00.02"},
        {184 * 3 + 92, 60, "03:30.00"},
        {1, 3600, "00:19.56"},
        {184 * 2, 3600, "120:00.00"},
        // Units below a second, or fitted to the view, start between whole seconds.
        {184 * 3 + 92, 0.5, "00:01.75"},
        {184 * 124701, 0.0005, "01:02.35"},
        {184 * 3, 0.29, "00:00.87"},
        {100, 23.06, "00:12.53"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PixelTimeText(c.pixels, TrackScale{c.secondsPerUnit, 184}).toStdString(), c.text)
            << c.pixels << " px at " << c.secondsPerUnit;
    }
}

// Rounding would turn 59.999 into a full minute. 0.29 guards the opposite slip: in binary, 0.29 *
// 100 falls just below 29, and plain truncation would show 28.
TEST(FormatSeconds, CutsOffBelowTheHundredth) {
    struct Case {
        double seconds;
        const char* text;
    } cases[] = {{0, "00:00.00"}, {0.29, "00:00.29"}, {2.5, "00:02.50"}, {59.999, "00:59.99"},
                 {61.25, "01:01.25"}, {7200, "120:00.00"}, {-3, "00:00.00"}};
    for (const auto& c : cases) EXPECT_EQ(FormatSeconds(c.seconds).toStdString(), c.text) << c.seconds;
}

TEST(Attributes, IntegersAsLayoutsWriteThem) {
    EXPECT_EQ(ParseAttributeInt(QStringLiteral("184")), 184);
    // 0xb8 is 11 * 16 + 8 = 184; the decimal-only parser at the end stops at the x and gives 0.
    EXPECT_EQ(ParseAttributeInt(QStringLiteral("0xb8")), 184);
    EXPECT_EQ(ParseAttributeInt(QStringLiteral(" 8")), 8);
    EXPECT_EQ(ParseAttributeInt(QStringLiteral("99:99.99")), 99);
    EXPECT_EQ(ParseAttributeInt(QStringLiteral("none")), 0);
    EXPECT_EQ(ParseAttributeInt(QString(40, u'9')), INT_MAX);
    EXPECT_EQ(ParseLeadingDecimal(QStringLiteral("0x10")), 0);
}

}  // namespace
}  // namespace vt::ui
