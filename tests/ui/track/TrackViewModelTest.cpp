/*
 * Exercises the model that holds the selection, play position, loop flag and scale of the track
 * panel. The first tests drive the model alone and count its signals, then cut its state to a
 * length and step the selection against real audio. The last one attaches a ruler, a track and
 * labels through TrackView and checks that a change made in the ruler, the view or the model
 * reaches the others.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>

#include "tests/ui/track/TrackTestSupport.h"
#include "ui/track/AudioTrack.h"
#include "ui/track/TimeRuler.h"
#include "ui/track/TrackView.h"
#include "ui/track/TrackViewModel.h"

namespace vt::ui {
namespace {

TEST(TrackViewModel, EachChangeIsSignalledOnceAndARepeatNotAtAll) {
    TrackViewModel model;
    QSignalSpy selection(&model, &TrackViewModel::selectionChanged);
    QSignalSpy play(&model, &TrackViewModel::playSecondsChanged);
    QSignalSpy loop(&model, &TrackViewModel::loopChanged);
    QSignalSpy scale(&model, &TrackViewModel::scaleChanged);
    QSignalSpy origin(&model, &TrackViewModel::originMoved);

    // The second pass sets the same values again and must add nothing to the counts below.
    for (int twice = 0; twice < 2; ++twice) {
        model.ShowSelection({1.0, 2.0});
        model.SetPlaySeconds(3.0);
        model.SetLoop(true);
        model.SetSecondsPerUnit(5.0);
        model.SetOriginX(368);
    }
    EXPECT_EQ(selection.count(), 1);
    // The third text is the length of the selection: 2 - 1 = 1 s.
    EXPECT_EQ(model.selectionTexts(), (SelectionTexts{"00:01.00", "00:02.00", "00:01.00"}));
    ASSERT_EQ(play.count(), 1);
    EXPECT_EQ(play.at(0).at(0).toDouble(), 3.0);
    EXPECT_EQ(loop.count(), 1);
    // The level once, the origin once; the origin also says how far it moved.
    EXPECT_EQ(scale.count(), 2);
    ASSERT_EQ(origin.count(), 1);
    EXPECT_EQ(origin.at(0).at(0).value<std::int64_t>(), 368);
    // The signal carries the difference, not the new origin: 184 - 368 = -184.
    model.SetOriginX(184);
    EXPECT_EQ(origin.at(1).at(0).value<std::int64_t>(), -184);

    // A unit width that is not positive is the standard one: nothing divides by zero.
    scale.clear();
    // The model already has the standard width, so falling back to it changes nothing and
    // scaleChanged stays silent.
    model.SetPixelsPerUnit(0);
    EXPECT_EQ(model.PixelsPerUnit(), TrackViewModel::kDefaultPixelsPerUnit);
    EXPECT_EQ(scale.count(), 0);
    EXPECT_EQ(model.Scale(), (TrackScale{5.0, 184, 184}));
}

TEST(TrackViewModel, ALengthCutsTheSelectionAndThePlayPositionPastIt) {
    struct Row {
        const char* what;
        Selection selection;
        double play;
        double length;
        Selection clamped;
        double playAfter;
        bool playMoved;
    };
    // A play position of -1 stays as it is and does not count as moved, while a length of -1 takes
    // both the selection and the play position to 0.
    const Row rows[] = {
        {"all within", {1, 2}, 1.5, 3, {1, 2}, 1.5, false},
        {"across the end", {1, 4}, 3.5, 3, {1, 3}, 3, true},
        {"wholly past the end", {3.5, 4}, -1, 3, {3, 3}, -1, false},
        {"a cursor past the end", {5, 5}, 0.5, 3, {3, 3}, 0.5, false},
        {"no audio left", {1, 2}, 1, -1, {0, 0}, 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TrackViewModel model;
        model.ShowSelection(row.selection);
        model.SetPlaySeconds(row.play);
        // The result speaks for the play position only: it is false for the rows past the end even
        // though their selection is cut.
        EXPECT_EQ(model.ClampToLength(row.length), row.playMoved);
        EXPECT_EQ(model.selection(), row.clamped);
        EXPECT_EQ(model.playSeconds(), row.playAfter);
    }
}

TEST(TrackViewModel, StepsStopAtTheAudiosEndAndNeedAudio) {
    TrackViewModel model;
    model.ShowSelection({1, 1});
    EXPECT_FALSE(model.StepSelection(+1, TrackViewModel::StepSize::Second, true));
    EXPECT_EQ(model.selection(), (Selection{1, 1}));

    // 2 * 8000 frames at 8000 per second make 2 s of audio, so the first step of one second lands
    // exactly on the end.
    vt::test::TestSession audio(8000, 1, 2 * 8000, [](std::int64_t, int) { return std::int16_t{1000}; });
    model.SetSession(&audio.session());
    EXPECT_EQ(model.StepSelection(+1, TrackViewModel::StepSize::Second, true), 2.0);
    EXPECT_EQ(model.selection(), (Selection{1, 2}));
    QSignalSpy selection(&model, &TrackViewModel::selectionChanged);
    // At the end the step still returns the position, 2.0, but the selection does not change and
    // no signal is sent.
    EXPECT_EQ(model.StepSelection(+1, TrackViewModel::StepSize::Second, true), 2.0);
    EXPECT_EQ(selection.count(), 0);
    // audio is declared after model and destroyed before it, so the model lets go of the session
    // first.
    model.SetSession(nullptr);
}

// The panel's parts draw its model: the ruler hands the layout's unit width to it, and the
// track's band and the texts follow what it says, whoever changed it.
TEST(TrackViewModel, TheTrackRulerAndTextsDrawTheModelTheyAreGiven) {
    QWidget host;
    auto* ruler = new TimeRuler(&host);
    auto* track = new SAudioTrack(&host);
    track->setGeometry(0, 20, 1600, 242);
    QLabel start, end, length;
    TrackView view;
    ruler->SetAttribute(QStringLiteral("offset"), QStringLiteral("100"));
    view.Attach(track, ruler, nullptr, &start, &end, &length);
    EXPECT_EQ(view.PixelsPerUnit(), 100);
    // The first width was set before Attach and this one after it; both must reach the model.
    ruler->SetAttribute(QStringLiteral("offset"), QStringLiteral("200"));
    EXPECT_EQ(view.model().Scale().pixelsPerUnit, 200);

    // At 200 pixels per unit and 1 s per unit, 1 s and 2 s lie at 200 and 400. Zooming to 2 s per
    // unit halves that to 100 and 200, and puts 4 s at 400.
    view.model().ShowSelection({1.0, 2.0});
    EXPECT_EQ(track->selection(), (PixelSpan{200, 400}));
    EXPECT_EQ(end.text(), QStringLiteral("00:02.00"));
    view.ZoomTo(2);
    EXPECT_EQ(track->selection(), (PixelSpan{100, 200}));
    view.model().SetPlaySeconds(4);
    EXPECT_EQ(track->playLineX(), 400);
}

}  // namespace
}  // namespace vt::ui
