/*
 * Holds the panel's selection, play position, loop, scale and window state, and tells listeners
 * through signals when one changes. Apart from SetSession, a setter first compares and returns on
 * an equal value, which also ends loops where a slot writes the same value back. The new state is
 * stored before the signal goes out, so a slot reads it through the getters. Selection changes
 * from ShowSelection, StepSelection and ClampToLength all end in SetSelection, the one place that
 * emits selectionChanged.
 */
#include "ui/track/TrackViewModel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/AudioManage.h"
#include "ui/track/TrackTime.h"

namespace vt::ui {

TrackViewModel::TrackViewModel(QObject* parent) : QObject(parent) {}

void TrackViewModel::SetSession(AudioManage* session) {
    session_ = session;
    emit sessionChanged();
}

// Infinity stands for no audio; StepSelection recognises that case by testing for a finite end.
double TrackViewModel::AudioEndSeconds() const {
    if (!session_ || !session_->hasFile()) return std::numeric_limits<double>::infinity();
    return session_->GetCurrentDuration();
}

StepBounds TrackViewModel::Bounds() const {
    return {AudioEndSeconds(), session_ && session_->hasFile() ? session_->info().sampleRate : 0};
}

// An end at or before the start collapses to a cursor at the end, so {5, 3} becomes a cursor at 3
// and the length text is never negative.
void TrackViewModel::ShowSelection(Selection selection, MovingEdge moving) {
    const bool cursor = !(selection.end > selection.start);
    const Selection times = cursor ? Selection{selection.end, selection.end} : selection;
    SetSelection(times, {FormatSeconds(times.start), FormatSeconds(times.end), FormatSeconds(times.end - times.start)},
                 moving);
}

SelectionTexts TrackViewModel::exactTexts() const {
    const Selection s = selection_;
    // A length of the same frames as the shown one: the times' difference, not of their texts.
    return {ExactTimeText(s.start), ExactTimeText(s.end), ExactTimeText(s.end > s.start ? s.end - s.start : 0)};
}

void TrackViewModel::SetSelection(Selection selection, const SelectionTexts& texts, MovingEdge moving) {
    // The texts and the moving edge count too: the same times with new texts must still reach the
    // views.
    if (selection == selection_ && texts == texts_ && moving == moving_) return;
    selection_ = selection;
    texts_ = texts;
    moving_ = moving;
    emit selectionChanged();
}

std::optional<double> TrackViewModel::StepSelection(int direction, StepSize size, bool extend) {
    const StepBounds bounds = Bounds();
    if (!std::isfinite(bounds.endSeconds)) return std::nullopt;  // no audio
    // One pixel's time, but never less than a frame: at the finest zoom a press moves a sample.
    double step = 1.0;
    // At 0.0005 s per 184 pixels a pixel lasts about 2.7 µs but a 44.1 kHz frame 22.7 µs, so the
    // frame's time wins. The rate test avoids dividing by zero.
    if (size == StepSize::Pixel) step = std::max(Scale().SecondsOf(1), bounds.rate > 0 ? 1.0 / bounds.rate : 0.0);
    const double delta = direction < 0 ? -step : step;
    const SteppedSelection current{selection_, moving_};
    const SteppedSelection next = extend ? ExtendBy(current, delta, bounds) : MoveCursor(current, delta, bounds);
    ShowSelection(next.times, next.moving);
    return next.moving == MovingEdge::Start ? next.times.start : next.times.end;
}

void TrackViewModel::SetPlaySeconds(double seconds) {
    if (seconds == playSeconds_) return;
    playSeconds_ = seconds;
    emit playSecondsChanged(seconds);
}

void TrackViewModel::SetLoop(bool on) {
    if (on == loop_) return;
    loop_ = on;
    emit loopChanged(on);
}

// With the end at 5, a selection 2..8 becomes 2..5, and 6..8 collapses to a cursor at 5. Either
// change makes the end the moving edge again.
bool TrackViewModel::ClampToLength(double seconds) {
    const double end = std::max(seconds, 0.0);
    if (selection_.end > end || selection_.start > end) {
        const bool cursor = !(selection_.end > selection_.start) || selection_.start >= end;
        ShowSelection(cursor ? Selection{end, end} : Selection{selection_.start, end});
    }
    // A negative play position, meaning none, passes here unchanged because the end is at least 0.
    // A clipped selection alone also returns false.
    if (playSeconds_ <= end) return false;
    SetPlaySeconds(end);
    return true;
}

void TrackViewModel::SetSecondsPerUnit(double secondsPerUnit) {
    if (secondsPerUnit == scale_.secondsPerUnit) return;
    scale_.secondsPerUnit = secondsPerUnit;
    emit scaleChanged();
}

void TrackViewModel::SetPixelsPerUnit(int pixels) {
    // Every position on the panel divides by this, so a layout without a usable unit width
    // falls back to the standard one instead of dividing by zero.
    const int width = pixels > 0 ? pixels : kDefaultPixelsPerUnit;
    if (width == scale_.pixelsPerUnit) return;
    scale_.pixelsPerUnit = width;
    emit scaleChanged();
}

void TrackViewModel::SetOriginX(std::int64_t originX) {
    if (originX == scale_.originX) return;
    // The delta must be taken before the origin is overwritten; both signals then go out with the
    // new scale in place.
    const std::int64_t delta = originX - scale_.originX;
    scale_.originX = originX;
    emit originMoved(delta);
    emit scaleChanged();
}

void TrackViewModel::SetWindowState(int maximized) {
    if (maximized == windowState_) return;
    windowState_ = maximized;
    emit windowStateChanged();
}

}  // namespace vt::ui
