#pragma once
// The waveform panel as a whole: the track, the ruler above it, the scroll view holding both
// and the selection texts beside it, all drawing one TrackViewModel that this panel owns. It
// works the zoom, the scrolling and the window onto wide content, the typed selection times
// and the wheel. The main window holds one and binds it to its layout; tests make their own
// and attach their widgets to it. UI thread only: a worker that needs the scale gets its
// values handed over before it starts.

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "ui/track/SelectionTimeEdits.h"
#include "ui/track/TrackScale.h"
#include "ui/track/TrackViewModel.h"

class QWheelEvent;

namespace vt {
class AudioManage;
}

namespace vt::ui {

class SAudioTrack;
class TimeRuler;

class TrackView {
public:
    TrackView();
    // Gives the track and ruler still bound to this panel back their own models: they may
    // outlive it.
    ~TrackView();
    TrackView(const TrackView&) = delete;
    TrackView& operator=(const TrackView&) = delete;

    // The panel's parts; any may be null. Attaching gives the track and ruler this panel's
    // model and makes the selection texts typed fields.
    void Attach(SAudioTrack* track, TimeRuler* ruler, QScrollArea* scroll, QLabel* start, QLabel* end, QLabel* length);
    // The session whose versions are shown, keeping a picture per version as its history
    // changes; it must outlive the panel or be replaced (or set to null) first.
    void SetSession(AudioManage* session) { model_.SetSession(session); }
    // Where the panel reports the progress of a job it finishes: the first picture of an
    // import ends with 100, which closes the progress dialog.
    void SetProgressSink(std::function<void(int percent)> sink) { progressSink_ = std::move(sink); }

    TrackViewModel& model() { return model_; }
    const TrackViewModel& model() const { return model_; }
    SAudioTrack* track() const;
    TimeRuler* ruler() const;
    QScrollArea* scroll() const { return scroll_; }
    // The typed selection times (null before a start, end or length text is attached).
    SelectionTimeEdits* timeEdits() const { return timeEdits_.get(); }

    // --- scale --------------------------------------------------------------------------
    // The model's scale, which every conversion between times and positions goes through.
    TrackScale Scale() const { return model_.Scale(); }
    double SecondsPerUnit() const { return model_.SecondsPerUnit(); }
    int PixelsPerUnit() const { return model_.PixelsPerUnit(); }

    // The level at which `durationSeconds` fills `visibleWidth` pixels, no finer than the
    // finest level; and the same for the shown audio and view.
    static double FitSecondsPerUnit(double durationSeconds, int visibleWidth, int pixelsPerUnit);
    double FitSecondsPerUnit() const;
    // True while the view shows the whole audio at fit and keeps it so as the view resizes.
    bool AtFit() const { return atFit_; }

    // One zoom step around the selection's centre (the cursor), or around `anchorSeconds`:
    // the anchor keeps its place in the view, or comes to the view's middle when it was out
    // of view, so that what the user looks at stays in view. Zooming in stops at the finest
    // level, zooming out at fit.
    void ZoomIn(std::optional<double> anchorSeconds = std::nullopt);
    void ZoomOut(std::optional<double> anchorSeconds = std::nullopt);
    // The whole audio fills the view.
    void ZoomToFit();
    // The selection fills the view (no finer than the finest level); a cursor changes nothing.
    void ZoomToSelection();
    // Any level (no finer than the finest), around the anchor as a zoom step is.
    void ZoomTo(double secondsPerUnit, std::optional<double> anchorSeconds = std::nullopt);
    // A wheel turn over the window holding the track, handled when it is over the track's
    // rows: Ctrl zooms one step per notch around the time under the mouse (when
    // `zoomAllowed`); no key or Shift scrolls along the time. True when handled.
    bool OnWheel(const QWheelEvent& wheel, bool zoomAllowed);

    // The width of the scroll view's content, the track and the ruler.
    void SetViewWidth(int width);
    // Repaints the panel; the shown version's picture is brought up to date first. The
    // window calls it wherever the panel must show a new state (edits, undo, redo, zoom).
    void InvalidatePanel();

    // --- scrolling ----------------------------------------------------------------------
    // The scroll view's horizontal origin in the track's x (0 without a scroll view).
    int ScrollX() const;
    // The content position at the view's left edge, whatever the window's origin.
    std::int64_t ContentLeft() const { return model_.OriginX() + ScrollX(); }
    // Scrolls content position `contentX` to the view's left edge, moving the window when it
    // lies outside; the scroll bar's limits apply.
    void ScrollToContent(std::int64_t contentX);
    // The visible width of the panel: the scroll view's viewport, else the track's width.
    int VisibleWidth() const;
    // x of a track position within the visible area.
    int ViewportX(int trackX) const;
    void ScrollLines(int lines);
    void ScrollPageRight();
    // A wheel or swipe of `angle` (120 a notch; positive scrolls to earlier times), as far
    // as a scroll bar moves for it, within the limit below.
    void ScrollWheel(int angle);
    // Centres `seconds` in the view when it lies outside it.
    void RevealTime(double seconds);
    // The keyboard's steps (TrackViewModel::StepSelection); the moved edge is scrolled into view.
    void StepSelection(int direction, bool bySecond, bool extend);
    // The furthest scroll position: the audio's end at the view's right edge, so the scroll
    // bar never runs past the audio.
    int ScrollLimit() const;

    // --- protocols ----------------------------------------------------------------------
    // An import completed: the first view (the whole audio fits, or `secondsPerUnit` when
    // given), content width, the first picture.
    void OnImportCompleted(double durationSeconds, std::optional<double> secondsPerUnit = std::nullopt);
    // The same for a restored history, whose current version may be any of its versions.
    void OnSessionRestored(double currentDurationSeconds);
    // Playback reached `seconds`: moves the play position there and keeps it in view, turning
    // whole pages when it passed the right edge and going back with it (a loop, a seek),
    // unless the user moved the view away from it; it follows again once back in view.
    void FollowPlayTime(double seconds);

private:
    // Takes a time typed into a selection text: empty when taken, else why not.
    QString TakeTypedTime(TimeField field, const QString& typed);
    // Scrolls a line toward track x when a drag passed the visible part; how far it moved.
    int ScrollForDragAt(double trackX);
    std::pair<int, int> VisibleColumns() const;
    void SetLevel(double secondsPerUnit, std::optional<double> anchorSeconds);
    // The first view of a history taken over: fit, or the given level, from the start.
    void ShowFirstView(double durationSeconds, std::optional<double> secondsPerUnit);
    // Keeps the scroll bar's range within ScrollLimit(); re-fits a view at fit whose width
    // changed.
    void LimitScrollRange();
    void OnScrollRangeChanged();
    // The window onto content wider than a widget: its origin is a whole unit, and it moves
    // whenever the view comes within a quarter of its width of either end (a scroll, a drag,
    // the play line) so that no scroll bar or mouse ever meets its edge.
    std::int64_t LastWindowOrigin() const;
    void PlaceWindow(std::int64_t contentLeft);
    void KeepViewInWindow();

    TrackViewModel model_;
    QPointer<SAudioTrack> track_;
    QPointer<TimeRuler> ruler_;
    QPointer<QScrollArea> scroll_;
    QMetaObject::Connection scrollLimitHook_;
    QMetaObject::Connection userScrollHook_;
    QMetaObject::Connection windowHook_;
    std::unique_ptr<SelectionTimeEdits> timeEdits_;
    std::function<void(int)> progressSink_;
    int windowWidth_ = 0;       // the track's and ruler's width
    bool movingWindow_ = false;
    bool atFit_ = false;
    int fitWidth_ = 0;          // the visible width the fit level was taken for
    bool viewMovedByUser_ = false;  // since the play line was last followed
    // Ctrl+wheel angle not yet turned into a zoom step (120 a notch).
    static constexpr int kWheelStep = 120;
    int wheelAngle_ = 0;
};

}  // namespace vt::ui
