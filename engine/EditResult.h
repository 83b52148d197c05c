#pragma once
// What the fronts hand an edit and get back: the selection in seconds (start equal to end
// for a cursor) and, after the edit, the selection it prescribes.

#include "base/Status.h"
#include "codec/JobControl.h"
#include "engine/ActivityLease.h"

namespace vt {

struct Selection {
    double start = 0.0;
    double end = 0.0;
    friend bool operator==(const Selection&, const Selection&) = default;
};

// How a front runs an edit as a job: under the Editing lease it took on its own thread, so
// the session stays held from the command until the front has handled the outcome, and
// stopped or followed through `control`. The default: the edit takes the session for its own
// run and goes to its end.
struct EditJob {
    const ActivityLease* held = nullptr;
    JobControl control;
};

struct EditResult {
    // Busy means the session refused the command (export or playback running): the fronts
    // show nothing then. Any other failure left the audio and history as they were.
    Status status;
    Selection selection;      // the selection to show now
    bool newVersion = false;  // a version was written and is current
};

}  // namespace vt
