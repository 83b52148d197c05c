#pragma once
// What the main window needs of the waveform panel (track, ruler, scroll view and the four
// time texts): the selection, zoom, the view width, the first picture after an import and
// following the play position.

#include <QPoint>
#include <QRect>

#include <functional>

#include "engine/EditResult.h"

class QWidget;

namespace vt {
class AudioManage;
}

namespace vt::ui {

class ITrackPanel {
public:
    virtual ~ITrackPanel() = default;

    // Finds the panel's parts under the main window by name ("audiotrack", "timeruler",
    // "scroll", "position", "start_time", "end_time", "sele_time") and shows the versions of
    // `session`, keeping a picture per version as its history changes.
    virtual void Bind(QWidget* window, AudioManage& session) = 0;

    // The selection in seconds; start equals end for a cursor.
    virtual Selection GetSelectionTimes() const = 0;
    // Exactly these times (what an edit prescribes); start equal to end is a cursor.
    virtual void ShowSelection(Selection selection) = 0;
    // Playback reached `seconds`: turn the page past the visible edge, move the play line.
    virtual void FollowPlayTime(double seconds) = 0;

    // One zoom step around the cursor or the selection's centre; zooming out stops where
    // the whole audio fills the view.
    virtual void ZoomIn() = 0;
    virtual void ZoomOut() = 0;
    // The whole audio fills the view.
    virtual void ZoomToFit() = 0;
    // The selection fills the view; a cursor changes nothing.
    virtual void ZoomToSelection() = 0;
    // One zoom step around the time under `windowPos` (the main window's coordinates).
    virtual void ZoomAt(bool in, QPoint windowPos) = 0;
    // A wheel turned or a touchpad swiped by `angle` (120 a notch): scrolls the view along
    // the time, earlier for a positive angle.
    virtual void ScrollWheel(int angle) = 0;
    // The keyboard's steps: `direction` -1 or +1, by one pixel's time or one second; plain
    // steps move the cursor, `extend` moves the selection's moving edge.
    virtual void StepSelection(int direction, bool bySecond, bool extend) = 0;
    // Scrolls `seconds` into view when it is out of view.
    virtual void RevealTime(double seconds) = 0;
    virtual double SecondsPerUnit() const = 0;
    virtual int PixelsPerUnit() const = 0;
    virtual void SetViewWidth(int width) = 0;
    // The main window's maximized flag, which the track's pictures remember.
    virtual void SetWindowState(bool maximized) = 0;

    // Where the panel reports the progress of what it finishes itself: the first picture of an
    // import ends with 100, closing the progress window.
    virtual void SetProgressSink(std::function<void(int percent)> sink) = 0;

    // An import completed: the first view fits the whole audio; the content width and the
    // first picture, which ends by sending the window a progress of 100.
    virtual void OnImportCompleted(double durationSeconds) = 0;

    // A history was restored: the current version fits the view, one picture slot per
    // version and the current version's picture built from its summary.
    virtual void OnSessionRestored(double currentDurationSeconds) = 0;

    // `chosen` runs whenever the user has made a selection or placed the cursor on the track
    // (the mouse released), on the UI thread.
    virtual void OnSelectionChosen(std::function<void()> chosen) = 0;

    // The track's rectangle in the main window's coordinates.
    virtual QRect TrackRect() const = 0;
    // The time at the column under `windowPos` (the main window's coordinates) of the track
    // and the ruler, which share their columns.
    virtual double SecondsAtWindowPos(QPoint windowPos) const = 0;
    // Repaints the panel (after history moves and edits).
    virtual void Refresh() = 0;
    // The audio is now `seconds` long (an edit or a move in the history): the play line and
    // the selection past that move back to it. True when the play line moved.
    virtual bool ClampToLength(double seconds) = 0;
};

}  // namespace vt::ui
