/*
 * Works out the next selection from the current one, a step or a click, and the audio's bounds,
 * keeping no state. The extending functions choose which edge stays; Between then places both and
 * decides afresh which one is moving. That returned edge tells the next ExtendBy where to carry
 * on.
 */
#include "ui/track/SelectionSteps.h"

#include <algorithm>
#include <cmath>

#include "engine/ExactTime.h"

namespace vt::ui {

namespace {

// Within the audio, on the nearest frame.
double Place(double seconds, StepBounds bounds) {
    double t = std::clamp(std::isfinite(seconds) ? seconds : 0.0, 0.0, std::max(bounds.endSeconds, 0.0));
    if (bounds.rate > 0) t = static_cast<double>(ExactTime::FromSeconds(t).FrameAt(bounds.rate)) / bounds.rate;
    // Snapping to a frame can pass an end that lies between two frames, hence the second cap.
    return std::min(t, std::max(bounds.endSeconds, 0.0));
}

bool IsCursor(Selection s) { return !(s.end > s.start); }

// The selection between a fixed time and a moving one.
SteppedSelection Between(double fixed, double moving, StepBounds bounds) {
    const double f = Place(fixed, bounds);
    const double m = Place(moving, bounds);
    if (m < f) return {{m, f}, MovingEdge::Start};
    return {{f, m}, MovingEdge::End};
}

}  // namespace

SteppedSelection MoveCursor(SteppedSelection current, double delta, StepBounds bounds) {
    const Selection s = current.times;
    double t = 0;
    if (IsCursor(s)) {
        t = s.end + delta;
    } else {
        t = delta < 0 ? s.start : s.end;
    }
    t = Place(t, bounds);
    return {{t, t}, MovingEdge::End};
}

SteppedSelection ExtendBy(SteppedSelection current, double delta, StepBounds bounds) {
    const Selection s = current.times;
    if (IsCursor(s)) return Between(s.end, s.end + delta, bounds);
    const bool startMoves = current.moving == MovingEdge::Start;
    // From 2 to 5 with the start moving by +4, 5 stays and 6 moves: the result is 5 to 6 with the
    // end now moving.
    return Between(startMoves ? s.end : s.start, (startMoves ? s.start : s.end) + delta, bounds);
}

SteppedSelection ExtendTo(SteppedSelection current, double seconds, StepBounds bounds) {
    const Selection s = current.times;
    if (IsCursor(s)) return Between(s.end, seconds, bounds);
    // The nearer edge goes to the click; a click between them moves the nearer one.
    const bool startNearer = std::abs(seconds - s.start) < std::abs(seconds - s.end);
    // At equal distance the end moves: 2 to 6 clicked at 4 gives 2 to 4.
    return Between(startNearer ? s.end : s.start, seconds, bounds);
}

}  // namespace vt::ui
