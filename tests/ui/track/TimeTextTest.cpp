// Typed selection times and the keyboard's steps of the selection, as pure functions.
#include <gtest/gtest.h>

#include "ui/track/SelectionSteps.h"
#include "ui/track/TimeText.h"

namespace vt::ui {
namespace {

using E = TypedTimeError;

// ParseTimeText sees only the text, so its PastEnd comes from the size of the number and not from
// the length of any audio: 9999999 minutes pass, 10000000 do not. The limit of 59 on seconds holds
// only after a colon. Missing decimals count as zeros, so "1:02.3" is 62,300 ms, and a sign is
// reported only when a number follows it: a lone "-" is malformed.
TEST(TimeText, ParsesTheShownFormatWithThousandthsAndRefusesTheRest) {
    struct Row {
        const char* text;
        E error;
        // Needs 64 bits: the largest accepted row, 599,999,999,999 ms, is far past the range of a
        // 32-bit int.
        std::int64_t milliseconds;
    } rows[] = {
        {"01:02.35", E::None, 62'350},
        {"1:02.350", E::None, 62'350},
        {"1:02.3", E::None, 62'300},
        {"  00:07  ", E::None, 7'000},
        {"62.35", E::None, 62'350},  // plain seconds may pass 59
        {"0", E::None, 0},
        {"125:00.001", E::None, 7'500'001},  // minutes of any width
        {"9999999:59.999", E::None, 599'999'999'999},
        {"1:60", E::SecondsPastMinute, 0},
        {"-1", E::Negative, 0},
        {"-0:01.000", E::Negative, 0},
        {"-1:75", E::Negative, 0},  // both wrong: the sign is told first
        {"10000000:00", E::PastEnd, 0},
        {"1234567890", E::PastEnd, 0},
        {"1:02.3501", E::Malformed, 0},  // finer than a thousandth
        {"", E::Malformed, 0},
        {"abc", E::Malformed, 0},
        {"1:", E::Malformed, 0},
        {":30", E::Malformed, 0},
        {"1:2:3", E::Malformed, 0},
        {"1:02.", E::Malformed, 0},
        {"1,5", E::Malformed, 0},
        {"1:0x2", E::Malformed, 0},
        {"-", E::Malformed, 0},
    };
    for (const Row& row : rows) {
        const TypedTime t = ParseTimeText(QString::fromUtf8(row.text));
        EXPECT_EQ(t.error, row.error) << '"' << row.text << '"';
        // The milliseconds of a refused text are not checked, so the zeros in those rows are only
        // fillers.
        if (row.error == E::None) {
            EXPECT_EQ(t.milliseconds, row.milliseconds) << '"' << row.text << '"';
        }
    }
}

// ApplyTypedTime parses the text, snaps it to a frame and fits the selection around it. Start and
// End push the other edge along when they would cross it; Length keeps the start and places the
// end, so 9.5 typed on a start of 1 asks for 10.5 s and is refused.
TEST(TimeText, TypedTimesMakeSelectionsOfWholeFramesWithinTheAudio) {
    // At this rate a millisecond is 44.1 frames, so typed thousandths rarely fall on a frame. A
    // length of 0.001 from 2 s ends at 88,200 + 44.1 frames, which snaps to 88,244.
    constexpr int kRate = 44100;
    constexpr std::int64_t kFrames = 10 * kRate;  // 10 s
    // Expected times off the typed decimals are built as frame / rate, because the comparison of
    // doubles is exact: 1.001 itself would not equal 44,144 / 44,100. Plain literals serve where
    // the time is a whole frame, as 3.25 s is frame 143,325.
    const auto at = [](std::int64_t frame) { return static_cast<double>(frame) / kRate; };
    struct Row {
        const char* what;
        TimeField field;
        const char* text;
        Selection before;
        E error;
        // In rows with an error this repeats the selection before: a refused text must change
        // neither edge.
        Selection after;
    } rows[] = {
        {"start before the end", TimeField::Start, "00:01.5", {0, 4}, E::None, {1.5, 4}},
        {"start after the end moves the end along", TimeField::Start, "5", {1, 4}, E::None, {5, 5}},
        {"start on a cursor before it", TimeField::Start, "2", {3, 3}, E::None, {2, 3}},
        {"end after the start", TimeField::End, "0:03.250", {1, 1}, E::None, {1, 3.25}},
        {"end before the start moves the start along", TimeField::End, "0.5", {1, 4}, E::None, {0.5, 0.5}},
        {"end at the very end", TimeField::End, "0:10.000", {1, 4}, E::None, {1, 10}},
        {"length from the start", TimeField::Length, "2.5", {1, 4}, E::None, {1, 3.5}},
        {"length from a cursor", TimeField::Length, "00:00.001", {2, 2}, E::None, {2, at(88'244)}},
        {"length zero leaves a cursor", TimeField::Length, "0", {2, 3}, E::None, {2, 2}},
        // A thousandth that falls between frames snaps to the nearest one: 1.001 s is
        // frame 44,144.1.
        {"thousandths snap to the nearest frame", TimeField::Start, "1.001", {0, 4}, E::None, {at(44'144), 4}},
        {"a half frame rounds up", TimeField::End, "0.005", {0, 0}, E::None, {0, at(221)}},  // frame 220.5
        {"start past the end", TimeField::Start, "0:10.001", {1, 4}, E::PastEnd, {1, 4}},
        {"end past the end", TimeField::End, "11", {1, 4}, E::PastEnd, {1, 4}},
        {"length past the end", TimeField::Length, "9.5", {1, 4}, E::PastEnd, {1, 4}},
        {"seconds past a minute", TimeField::End, "0:75", {1, 4}, E::SecondsPastMinute, {1, 4}},
        {"malformed", TimeField::Start, "1.2.3", {1, 4}, E::Malformed, {1, 4}},
    };
    for (const Row& row : rows) {
        const TypedSelection got = ApplyTypedTime(row.field, QString::fromUtf8(row.text), row.before, kFrames, kRate);
        EXPECT_EQ(got.error, row.error) << row.what;
        EXPECT_EQ(got.selection, row.after) << row.what << ": " << got.selection.start << " to " << got.selection.end;
        // Whole frames: the times are frame / rate exactly.
        for (double t : {got.selection.start, got.selection.end}) EXPECT_EQ(t, at(std::llround(t * kRate))) << row.what;
    }
}

// A stepped selection carries its times and the edge that moves; the other edge stays fixed.
// Extending {2, 2.5} by -1 takes the end to 1.5, past the fixed 2, so the times swap and Start
// becomes the moving edge. MoveCursor on a selection with width only collapses it to the side of
// the step, whatever the step's size: -0.1 on {2, 4} gives 2, not 1.9.
TEST(SelectionSteps, ArrowsMoveTheCursorAndShiftArrowsTheMovingEdge) {
    // Ten seconds at 1000 frames a second: 2 + 0.0104 s is frame 2010.4 and snaps to 2.010.
    const StepBounds bounds{10.0, 1000};
    using M = MovingEdge;
    enum Kind { Move, Extend, ClickTo };
    struct Row {
        const char* what;
        Kind kind;
        SteppedSelection before;
        double by;  // the step, or the Shift+click's time
        SteppedSelection after;
    } rows[] = {
        {"a cursor moves right", Move, {{2, 2}, M::End}, 0.5, {{2.5, 2.5}, M::End}},
        {"a cursor moves left", Move, {{2, 2}, M::End}, -1, {{1, 1}, M::End}},
        {"a cursor stops at the start", Move, {{0.2, 0.2}, M::End}, -1, {{0, 0}, M::End}},
        {"a cursor stops at the end", Move, {{9.8, 9.8}, M::End}, 1, {{10, 10}, M::End}},
        {"a selection collapses to its start", Move, {{2, 4}, M::End}, -0.1, {{2, 2}, M::End}},
        {"a selection collapses to its end", Move, {{2, 4}, M::Start}, 0.1, {{4, 4}, M::End}},
        {"a step snaps to a frame", Move, {{2, 2}, M::End}, 0.0104, {{2.010, 2.010}, M::End}},
        {"Shift+Right from a cursor", Extend, {{2, 2}, M::End}, 1, {{2, 3}, M::End}},
        {"Shift+Left from a cursor", Extend, {{2, 2}, M::End}, -1, {{1, 2}, M::Start}},
        {"the end grows", Extend, {{2, 3}, M::End}, 1, {{2, 4}, M::End}},
        {"the start shrinks the selection", Extend, {{2, 4}, M::Start}, 1, {{3, 4}, M::Start}},
        {"the end passes the start and turns round", Extend, {{2, 2.5}, M::End}, -1, {{1.5, 2}, M::Start}},
        {"the moving edge meets the fixed one: a cursor", Extend, {{2, 3}, M::End}, -1, {{2, 2}, M::End}},
        {"extending stops at the end", Extend, {{2, 9.5}, M::End}, 1, {{2, 10}, M::End}},
        {"Shift+click right of a cursor", ClickTo, {{2, 2}, M::End}, 5, {{2, 5}, M::End}},
        {"Shift+click left of a selection", ClickTo, {{2, 4}, M::End}, 1, {{1, 4}, M::Start}},
        {"Shift+click right of a selection", ClickTo, {{2, 4}, M::Start}, 6, {{2, 6}, M::End}},
        {"Shift+click inside moves the nearer edge", ClickTo, {{2, 6}, M::End}, 3, {{3, 6}, M::Start}},
        {"Shift+click past the end", ClickTo, {{2, 2}, M::End}, 30, {{2, 10}, M::End}},
    };
    for (const Row& row : rows) {
        SteppedSelection got;
        // Without a matching case a new Kind would compare a default-constructed result.
        switch (row.kind) {
            case Move: got = MoveCursor(row.before, row.by, bounds); break;
            case Extend: got = ExtendBy(row.before, row.by, bounds); break;
            // ExtendTo takes a time, not a distance, and picks the edge itself: a click at 3 in
            // {2, 6} is 1 s from the start and 3 s from the end, so the start moves although End
            // was the moving edge.
            case ClickTo: got = ExtendTo(row.before, row.by, bounds); break;
        }
        // The message prints only the times, so if they look right, compare the moving edge.
        EXPECT_EQ(got, row.after) << row.what << ": " << got.times.start << " to " << got.times.end;
    }
}

}  // namespace
}  // namespace vt::ui
