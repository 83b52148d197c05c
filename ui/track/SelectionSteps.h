#pragma once
// The selection as the keyboard and Shift+click change it. A selection has a fixed edge and
// a moving one (the edge the last drag, Shift+click or Shift+arrow moved); extending moves
// the moving edge, and when it passes the fixed one the selection turns round. Plain arrows
// move a cursor, or collapse a selection onto its edge on that side, as in a text field.
// Every result lies within the audio and on whole frames.

#include "engine/EditResult.h"

namespace vt::ui {

enum class MovingEdge { Start, End };

struct SteppedSelection {
    Selection times;  // start equal to end is a cursor
    MovingEdge moving = MovingEdge::End;
    friend bool operator==(const SteppedSelection&, const SteppedSelection&) = default;
};

// What the steps need of the audio: its length and rate (no rate: times are not snapped).
struct StepBounds {
    double endSeconds = 0;
    int rate = 0;
};

// A plain arrow: a cursor moves by `delta` seconds; a selection becomes a cursor at its start
// (delta < 0) or its end (delta > 0).
SteppedSelection MoveCursor(SteppedSelection current, double delta, StepBounds bounds);
// Shift+arrow: the moving edge (a cursor's own time) moves by `delta` seconds.
SteppedSelection ExtendBy(SteppedSelection current, double delta, StepBounds bounds);
// Shift+click at `seconds`: the edge farther from the click stays, the other goes there.
SteppedSelection ExtendTo(SteppedSelection current, double seconds, StepBounds bounds);

}  // namespace vt::ui
