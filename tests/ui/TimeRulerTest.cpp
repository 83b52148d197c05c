/*
 * Checks the ruler in two ways: by the list of marks computed from plain numbers, and by the
 * pixels of a grabbed ruler attached to a TrackView. The drawn tests compute the same marks for
 * the same width, so that the expected geometry and the image can be compared. Nearly all
 * positions follow from 184 pixels per unit: mark k has its tick at x = k * 184.
 */
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>

#include "ui/TimeRuler.h"
#include "ui/TrackView.h"

namespace vt::ui {
namespace {

// At most `count` texts. A width of 1600 holds nine marks at this spacing, enough for the three
// the tests ask for.
std::vector<std::string> Labels(int secondsPerUnit, int count) {
    std::vector<std::string> texts;
    for (const auto& mark : TimeRuler::Marks(1600, 20, 184, secondsPerUnit)) {
        if (static_cast<int>(texts.size()) < count) texts.push_back(mark.text.toStdString());
    }
    return texts;
}

TEST(TimeRuler, LabelsCountWholeUnits) {
    using Texts = std::vector<std::string>;
    // Minutes never roll over into hours: the third mark at 3600 seconds per unit is 7200 seconds,
    // written 120:00.00.
    EXPECT_EQ(Labels(1, 3), (Texts{"00:00.00", "00:01.00", "00:02.00"}));
    EXPECT_EQ(Labels(60, 3), (Texts{"00:00.00", "01:00.00", "02:00.00"}));
    EXPECT_EQ(Labels(3600, 3), (Texts{"00:00.00", "60:00.00", "120:00.00"}));
}

QImage GrabRuler(int width, int secondsPerUnit, TrackView& view, TimeRuler& ruler) {
    // 0xb8 is 184, the spacing the tests pass to Marks.
    ruler.SetAttribute(QStringLiteral("OFFSET"), QStringLiteral("0xb8"));
    ruler.resize(width, 20);
    view.Attach(nullptr, &ruler, nullptr, nullptr, nullptr, nullptr, nullptr);
    view.PickInitialZoom(secondsPerUnit == 1 ? 1 : 100);
    // RGB32 pixels read back as opaque, so they compare equal to qRgb values.
    return ruler.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(TimeRuler, A1600PixelRulerDrawsTicksZeroToEight) {
    TrackView view;
    TimeRuler ruler;
    const QImage image = GrabRuler(1600, 1, view, ruler);
    EXPECT_EQ(view.PixelsPerUnit(), 184);
    const auto marks = TimeRuler::Marks(1600, 20, 184, 1);
    ASSERT_EQ(marks.size(), 9u);
    EXPECT_EQ(marks.back().k, 8);
    for (int x = 0; x < 1600; ++x) {
        // Ticks are 9 pixels high; between them the top row is the background.
        const bool tick = x % 184 == 0;
        // Checks both directions: white at a tick column, and not white at the others.
        EXPECT_EQ(image.pixel(x, 0) == qRgb(255, 255, 255), tick) << x;
        if (tick) {
            EXPECT_EQ(image.pixel(x, 8), qRgb(255, 255, 255)) << x;
        }
    }
    EXPECT_EQ(image.pixel(1, 0), qRgb(0x55, 0x55, 0x55));
}

// Columns [from, to) of the label rows holding text.
bool HasText(const QImage& image, int from, int to) {
    for (int x = from; x < to; ++x) {
        // Labels begin at row 7, so the scan starts at row 9, below the 9-pixel ticks; a tick is
        // not taken for text. The grey limit is 85 + 40 = 125, well above the background's 85.
        for (int y = TimeRuler::kLabelTop + 2; y < image.height(); ++y) {
            if (qGray(image.pixel(x, y)) > 0x55 + 40) return true;
        }
    }
    return false;
}

TEST(TimeRuler, TheLastLabelStandsLeftOfItsTickWhenItWouldPassTheEdge) {
    TrackView view;
    TimeRuler ruler;
    const QImage image = GrabRuler(1500, 1, view, ruler);
    const auto marks = TimeRuler::Marks(1500, 20, 184, 1);
    ASSERT_EQ(marks.back().k, 8);
    // Tick 8 is at 8 * 184 = 1472. A label in the usual place would end at 1472 + 48 = 1520, past
    // the width of 1500, so it moves left. Tick 7 at 1288 ends at 1336 and keeps the usual place.
    EXPECT_EQ(marks.back().label, QRect(QPoint(1472 - 37, 7), QPoint(1472 + 2, 19)));
    EXPECT_EQ(marks[7].label, QRect(QPoint(1288 - 21, 7), QPoint(1288 + 48, 19)));
    EXPECT_TRUE(HasText(image, 1435, 1472));
    EXPECT_FALSE(HasText(image, 1476, 1500));
    // The font: the CJK sans, its line 16 pixels high.
    EXPECT_NE(QFontInfo(ruler.labelFont()).family().indexOf(QStringLiteral("Noto Sans CJK")), -1);
    EXPECT_LE(QFontMetrics(ruler.labelFont()).height(), 16);
}

TEST(TimeRuler, WithoutAPositiveUnitOnlyTheFirstMarkIsDrawn) {
    // With zero pixels per unit the marks would all fall on one column, so there is just one.
    EXPECT_EQ(TimeRuler::Marks(1600, 20, 0, 1).size(), 1u);
    TrackView view;
    TimeRuler ruler;
    view.Attach(nullptr, &ruler, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(view.PixelsPerUnit(), TrackView::kDefaultPixelsPerUnit);
}

TEST(TimeRuler, OnlyMarksReachingTheExposedColumnsAreMade) {
    const int width = 3600 * 184 + 10;
    const auto marks = TimeRuler::Marks(width, 20, 184, 1, 184 * 2000, 184 * 2000 + 800);
    ASSERT_FALSE(marks.empty());
    // The 800 exposed pixels hold ticks 2000 to 2004, since 800 / 184 is a little over 4; the
    // bound leaves room for two more. Mark 2001 is 33 * 60 + 21 seconds, hence 33:21.00.
    EXPECT_LE(marks.size(), 7u);
    EXPECT_EQ(marks.front().k, 2000);
    EXPECT_EQ(marks[1].text.toStdString(), "33:21.00");
}

}  // namespace
}  // namespace vt::ui
