#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include "ui/track/TrackScale.h"
#include "ui/track/TrackView.h"

namespace vt::ui {
namespace {

TEST(TrackScale, ATimeStandsAtItsNearestEdge) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* what;
        TrackScale scale;
        double seconds;
        int x;
    } rows[] = {
        {"time 0", {60, 184}, 0, 0},
        {"a whole unit", {1, 184}, 1, 184},
        {"whole units at an hour per unit", {3600, 184}, 7200, 368},
        {"two thirds of a pixel goes up", {15, 184}, 10, 123},          // 122.67
        {"an eighth of a pixel goes down", {30, 184}, 1, 6},            // 6.13
        {"a half goes away from zero", {1, 184}, 100.5 / 184, 101},
        {"a negative half too", {1, 184}, -100.5 / 184, -101},
        {"under half a pixel at an hour per unit", {3600, 184}, 9, 0},  // 0.46
        {"another unit width", {5, 100}, 2.4, 48},
        {"past the range of positions", {1, 184}, 1e12, 1 << 30},
        {"no audio: an infinite end", {1, 184}, kInf, 1 << 30},
        {"before the range", {1, 184}, -kInf, -(1 << 30)},
        // 368,092,000 pixels into the content, shown through a window from 368,000,000 on.
        {"in a window far into the content", {0.0005, 184, 368'000'000}, 1000.25, 92'000},
        {"before the window", {0.0005, 184, 368'000'000}, 999.75, -92'000},
        {"not a time", {1, 184}, std::nan(""), 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.scale.XOf(row.seconds), row.x) << row.what;
    }
    // The time of an edge is exact, fractions of a pixel included.
    EXPECT_EQ(TrackScale({60, 184}).SecondsAt(92), 30.0);
    EXPECT_EQ(TrackScale({15, 184}).SecondsAt(46.0), 3.75);
    EXPECT_EQ(TrackScale({3600, 184}).UnitSeconds(2), 7200);
    EXPECT_EQ(TrackScale({3600, 184}).UnitX(3), 552);
    // Content positions stand apart from the window's origin, and go past the int range.
    EXPECT_EQ(TrackScale({0.0005, 184, 368'000'000}).SecondsAt(92'000), 1000.25);
    EXPECT_EQ(TrackScale({0.0005, 184, 368'000'000}).ContentXOf(43'200), 15'897'600'000);
    EXPECT_EQ(TrackScale({0.0005, 184, 368'000'000}).UnitX(2'000'000), 368'000'000);
}

// Whatever the zoom, the time of an edge converts back to that edge over three hours of
// content: nothing drifts by a pixel between where a position is taken and where it is shown.
TEST(TrackScale, EveryEdgeConvertsBackToItself) {
    for (const int pixelsPerUnit : {184, 100, 7}) {
        for (const double secondsPerUnit : TrackViewModel::kZoomSteps) {
            const TrackScale scale{secondsPerUnit, pixelsPerUnit};
            // Three hours, or the first million pixels where they are wider than that.
            const int last = static_cast<int>(std::min<double>(scale.XOf(3 * 3600), 1'000'000));
            int wrong = 0;
            for (int x = -10; x <= last; ++x) wrong += scale.XOf(scale.SecondsAt(x)) != x;
            EXPECT_EQ(wrong, 0) << secondsPerUnit << " s per " << pixelsPerUnit << " px";
        }
    }
    // The same a window's width before the end of 12 hours at the finest level.
    const TrackScale far{TrackViewModel::kFinestSecondsPerUnit, 184, 15'897'600'000 - 16'000'000};
    int wrong = 0;
    for (int x = -10; x <= 1'000'000; ++x) wrong += far.XOf(far.SecondsAt(x)) != x;
    EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace vt::ui
