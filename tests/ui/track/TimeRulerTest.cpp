#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>

#include <algorithm>
#include <cstdint>

#include "tests/ui/track/TrackTestSupport.h"
#include "ui/track/TimeRuler.h"
#include "ui/track/TrackView.h"

namespace vt::ui {
namespace {

std::vector<std::string> Labels(double secondsPerUnit, int count, int fromX = 0) {
    std::vector<std::string> texts;
    for (const auto& mark : TimeRuler::Marks(INT32_MAX, 20, TrackScale{secondsPerUnit, 184}, fromX, fromX + 184 * (count + 1))) {
        if (static_cast<int>(texts.size()) == count) break;
        texts.push_back(mark.text.toStdString());
    }
    return texts;
}

TEST(TimeRuler, LabelsCountWholeUnits) {
    using Texts = std::vector<std::string>;
    EXPECT_EQ(Labels(1, 3), (Texts{"00:00.00", "00:01.00", "00:02.00"}));
    EXPECT_EQ(Labels(60, 3), (Texts{"00:00.00", "01:00.00", "02:00.00"}));
    EXPECT_EQ(Labels(3600, 3), (Texts{"00:00.00", "60:00.00", "120:00.00"}));
}

// Below a second per unit the labels show the decimals their step needs; a level between
// the steps (the whole audio fitted to the view) marks the next step above it, at its time.
TEST(TimeRuler, LabelsBelowASecondAndAtFit) {
    using Texts = std::vector<std::string>;
    const struct {
        double secondsPerUnit;
        int fromX;
        Texts labels;
    } rows[] = {
        {0.5, 0, {"00:00.00", "00:00.50", "00:01.00"}},
        {0.05, 184 * 1247, {"01:02.35", "01:02.40"}},
        {0.01, 184 * 6000, {"01:00.00", "01:00.01"}},
        {0.005, 184 * 12470, {"01:02.350", "01:02.355"}},
        {0.001, 184 * 62350, {"01:02.350", "01:02.351"}},
        {0.0005, 184 * 124701, {"01:02.3505", "01:02.3510"}},
        {2.83, 0, {"00:00.00", "00:05.00", "00:10.00"}},
        {0.0123, 0, {"00:00.00", "00:00.02", "00:00.04"}},
        {10190, 0, {"00:00.00", "180:00.00", "360:00.00"}},
        // Five minutes fitted to 780 pixels: every 2 minutes, not only at 0 and 5.
        {300.0 * 184 / 780, 0, {"00:00.00", "02:00.00", "04:00.00"}},
        {400, 0, {"00:00.00", "10:00.00", "20:00.00"}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Labels(row.secondsPerUnit, static_cast<int>(row.labels.size()), row.fromX), row.labels)
            << row.secondsPerUnit;
    }
    // At fit each mark stands at the nearest edge of its time, further apart than a unit.
    const auto marks = TimeRuler::Marks(1600, 20, TrackScale{2.83, 184});
    ASSERT_GE(marks.size(), 3u);
    EXPECT_EQ(marks[1].tick.left(), TrackScale({2.83, 184}).XOf(5));
    EXPECT_EQ(marks[2].tick.left(), TrackScale({2.83, 184}).XOf(10));
}

QImage GrabRuler(int width, double secondsPerUnit, TrackView& view, TimeRuler& ruler) {
    ruler.SetAttribute(QStringLiteral("OFFSET"), QStringLiteral("0xb8"));
    ruler.resize(width, 20);
    view.Attach(nullptr, &ruler, nullptr, nullptr, nullptr, nullptr);
    view.ZoomTo(secondsPerUnit);
    return ruler.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(TimeRuler, A1600PixelRulerDrawsTicksZeroToEight) {
    TrackView view;
    TimeRuler ruler;
    const QImage image = GrabRuler(1600, 1, view, ruler);
    EXPECT_EQ(view.PixelsPerUnit(), 184);
    const auto marks = TimeRuler::Marks(1600, 20, TrackScale{1, 184});
    ASSERT_EQ(marks.size(), 9u);
    EXPECT_EQ(marks.back().k, 8);
    for (int x = 0; x < 1600; ++x) {
        // Ticks are 9 pixels high; between them the top row is the background.
        const bool tick = x % 184 == 0;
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
    const auto marks = TimeRuler::Marks(1500, 20, TrackScale{1, 184});
    ASSERT_EQ(marks.back().k, 8);
    EXPECT_EQ(marks.back().label, QRect(QPoint(1472 - 37, 7), QPoint(1472 + 2, 19)));
    EXPECT_EQ(marks[7].label, QRect(QPoint(1288 - 21, 7), QPoint(1288 + 48, 19)));
    EXPECT_TRUE(HasText(image, 1435, 1472));
    EXPECT_FALSE(HasText(image, 1476, 1500));
    // The font: the CJK sans, its line 16 pixels high.
    EXPECT_NE(QFontInfo(ruler.labelFont()).family().indexOf(QStringLiteral("Noto Sans CJK")), -1);
    EXPECT_LE(QFontMetrics(ruler.labelFont()).height(), 16);
}

// The leftmost and rightmost bright columns of the label rows (below the ticks) within
// device columns [from, to).
std::pair<int, int> LabelExtent(const QImage& image, int from, int to, int ratio) {
    int left = -1, right = -1;
    for (int x = std::max(from, 0); x < std::min(to, image.width()); ++x) {
        for (int y = (20 - TimeRuler::kTickGap + 1) * ratio; y < image.height(); ++y) {
            if (qGray(image.pixel(x, y)) <= 0x55 + 40) continue;
            if (left < 0) left = x;
            right = x;
        }
    }
    return {left, right};
}

// Every label is whole at 100 % and 200 %: nothing on the bottom row, none starting at the
// left end, and the last as wide as the one before it (same number of characters).
TEST(TimeRuler, LabelsAreWholeAtAnyScale) {
    for (const int ratio : {1, 2}) {
        for (const int width : {1500, 1600}) {
            SCOPED_TRACE(testing::Message() << width << " px at " << ratio);
            TrackView view;
            TimeRuler ruler;
            GrabRuler(width, 1, view, ruler);
            QImage image(QSize(width, 20) * ratio, QImage::Format_RGB32);
            image.setDevicePixelRatio(ratio);
            ruler.render(&image);
            const auto marks = TimeRuler::Marks(width, 20, TrackScale{1, 184});
            ASSERT_GE(marks.size(), 3u);
            for (int x = 0; x < image.width(); ++x) {
                ASSERT_LE(qGray(image.pixel(x, image.height() - 1)), 0x55 + 40) << "bottom row, x " << x;
            }
            EXPECT_GT(LabelExtent(image, 0, 60 * ratio, ratio).first, 0);
            const int last = marks.back().tick.left() * ratio;
            const int before = marks[marks.size() - 2].tick.left() * ratio;
            const auto lastExtent = LabelExtent(image, last - 60 * ratio, image.width(), ratio);
            const auto beforeExtent = LabelExtent(image, before - 30 * ratio, before + 50 * ratio, ratio);
            EXPECT_LT(lastExtent.second, image.width() - 1);
            EXPECT_NEAR(lastExtent.second - lastExtent.first, beforeExtent.second - beforeExtent.first, 3 * ratio);
        }
    }
}

// At fit the ruler is wider than the view (the panel's narrowest width) and the view ends at
// the audio's end: every label stands whole within the shown columns, none over another.
TEST(TimeRuler, AtFitEveryLabelIsWholeWithinTheView) {
    constexpr int kRate = 20;  // a long file kept small; the ruler reads only its length
    for (const double seconds : {7.3, 600.0, 3600.0, 10800.0}) {
        test::TestSession session(kRate, 1, static_cast<std::int64_t>(seconds * kRate), [](std::int64_t, int) {
            return std::int16_t{0};
        });
        for (const int visible : {700, 1100, 1366, 1918}) {
            SCOPED_TRACE(testing::Message() << seconds << " s in " << visible << " px");
            TimeRuler ruler;
            ruler.setFixedWidth(std::max(visible, TrackViewModel::kMinViewWidth) + TrackViewModel::kPictureMargin);
            ruler.model().SetSession(&session.session());
            ruler.model().SetSecondsPerUnit(TrackView::FitSecondsPerUnit(seconds, visible, 184));
            const int shown = ruler.ShownWidth();
            EXPECT_LE(shown, visible + 1);
            const QFontMetrics metrics(ruler.labelFont());
            const auto marks = TimeRuler::Marks(shown, 20, ruler.model().Scale());
            ASSERT_GE(marks.size(), 2u);
            int previousRight = -1;
            for (const auto& mark : marks) {
                const int textWidth = metrics.horizontalAdvance(mark.text);
                const int left = TimeRuler::TextLeft(mark, textWidth, shown);
                EXPECT_LT(mark.tick.left(), visible) << mark.text.toStdString();
                EXPECT_GE(left, 0) << mark.text.toStdString();
                EXPECT_LE(left + textWidth, visible) << mark.text.toStdString();
                EXPECT_GT(left, previousRight) << mark.text.toStdString();
                previousRight = left + textWidth;
            }
            ruler.model().SetSession(nullptr);
        }
    }
}

TEST(TimeRuler, WithoutAPositiveUnitOnlyTheFirstMarkIsDrawn) {
    EXPECT_EQ(TimeRuler::Marks(1600, 20, TrackScale{1, 0}).size(), 1u);
    TrackView view;
    TimeRuler ruler;
    view.Attach(nullptr, &ruler, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(view.PixelsPerUnit(), TrackViewModel::kDefaultPixelsPerUnit);
}

TEST(TimeRuler, OnlyMarksReachingTheExposedColumnsAreMade) {
    const int width = 3600 * 184 + 10;
    const auto marks = TimeRuler::Marks(width, 20, TrackScale{1, 184}, 184 * 2000, 184 * 2000 + 800);
    ASSERT_FALSE(marks.empty());
    EXPECT_LE(marks.size(), 7u);
    EXPECT_EQ(marks.front().k, 2000);
    EXPECT_EQ(marks[1].text.toStdString(), "33:21.00");
}

}  // namespace
}  // namespace vt::ui
