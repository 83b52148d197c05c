#pragma once
// The waveform panel as a whole: the track, the ruler above it, the scroll view holding both,
// the selection texts beside it, and the zoom state they share. The main window's panel owns
// one; tests make their own and attach their widgets to it. UI thread only: a worker that
// needs the scale gets its values handed over before it starts.

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <array>
#include <functional>
#include <optional>

#include "ui/AudioTrack.h"
#include "ui/TimeRuler.h"
#include "ui/TrackScale.h"

namespace vt::ui {

class TrackView {
public:
    static constexpr std::array<int, 9> kZoomTable{1, 5, 15, 30, 60, 300, 900, 1800, 3600};
    // The panel's narrowest content width, and the unit width when no ruler gives one.
    static constexpr int kMinViewWidth = 1600;
    static constexpr int kDefaultPixelsPerUnit = 184;

    TrackView() = default;
    // Detaches the track and ruler still bound to this view: they may outlive it.
    ~TrackView();
    TrackView(const TrackView&) = delete;
    TrackView& operator=(const TrackView&) = delete;

    // The panel's parts; any may be null. Attaching binds the track and ruler to this view.
    void Attach(SAudioTrack* track, TimeRuler* ruler, QScrollArea* scroll, QLabel* position, QLabel* start,
                QLabel* end, QLabel* length);
    // Finds the parts under `window` by their names ("audiotrack", "timeruler", "scroll",
    // "position", "start_time", "end_time", "sele_time") and attaches them; a missing name or
    // a control of another class leaves that part null.
    void AttachByName(QWidget* window);
    // Where the panel reports the progress of a job it finishes: the main window's
    // UM_PROGRESS (the first picture of an import ends with 100, closing the progress dialog).
    void SetProgressSink(std::function<void(int percent)> sink) { progressSink_ = std::move(sink); }
    void ReportProgress(int percent) const {
        if (progressSink_) progressSink_(percent);
    }

    SAudioTrack* track() const { return track_; }
    TimeRuler* ruler() const { return ruler_; }
    QScrollArea* scroll() const { return scroll_; }
    QLabel* positionText() const { return position_; }
    QLabel* startText() const { return start_; }
    QLabel* endText() const { return end_; }
    QLabel* lengthText() const { return length_; }

    // The main window's maximized flag; pictures remember the state they were built in.
    void SetWindowState(int maximized) { windowState_ = maximized; }
    int WindowState() const { return windowState_; }

    // --- scale --------------------------------------------------------------------------
    // Every conversion between times and positions on the panel goes through this.
    TrackScale Scale() const { return {static_cast<double>(SecondsPerUnit()), PixelsPerUnit()}; }
    int SecondsPerUnit() const { return kZoomTable[static_cast<std::size_t>(zoomIndex_)]; }
    // The ruler's "offset": one zoom unit is that many pixels on ruler and track alike.
    int PixelsPerUnit() const;
    int ZoomIndex() const { return zoomIndex_; }
    int LargestZoomIndex() const { return largestZoomIndex_; }
    // The time at a content x (0 is time 0).
    double SecondsAt(double contentX) const { return Scale().SecondsAt(contentX); }

    // One zoom step around the selection's centre (the cursor), or around `anchorSeconds`:
    // the anchor keeps its place in the view, or comes to the view's middle when it was out
    // of view, so that what the user looks at stays in view.
    void ZoomIn(std::optional<double> anchorSeconds = std::nullopt);
    void ZoomOut(std::optional<double> anchorSeconds = std::nullopt);
    static int InitialZoomIndex(double durationSeconds);
    void PickInitialZoom(double durationSeconds);
    // The content width of a freshly imported file at its initial zoom: the whole units in
    // its duration rounded up to whole seconds.
    static int InitialContentWidth(double durationSeconds, TrackScale scale);

    // The width of the scroll view's content, the track and the ruler.
    void SetViewWidth(int width);
    // Repaints the panel; the shown version's picture is brought up to date first. The
    // window calls it wherever the panel must show a new state (edits, undo, redo, zoom).
    void InvalidatePanel();

    // --- scrolling ----------------------------------------------------------------------
    // The scroll view's horizontal origin (0 without a scroll view).
    int ScrollX() const;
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
    // The furthest scroll position: the audio's end at the view's left edge, so the view
    // never shows more than one view width past the end.
    int ScrollLimit() const;

    // --- protocols ----------------------------------------------------------------------
    // An import completed: initial zoom, content width, the first picture.
    void OnImportCompleted(double durationSeconds);
    // The same for a restored history, whose current version may be any of its versions.
    void OnSessionRestored(double currentDurationSeconds);
    // Playback reached `seconds`: turns the page when the time passed the visible right
    // edge, then moves the play line there.
    void FollowPlayTime(double seconds);

private:
    void ZoomTo(int index, std::optional<double> anchorSeconds);
    // Keeps the scroll bar's range within ScrollLimit().
    void LimitScrollRange();

    QPointer<SAudioTrack> track_;
    QPointer<TimeRuler> ruler_;
    QPointer<QScrollArea> scroll_;
    QMetaObject::Connection scrollLimitHook_;
    QPointer<QLabel> position_;
    QPointer<QLabel> start_;
    QPointer<QLabel> end_;
    QPointer<QLabel> length_;
    std::function<void(int)> progressSink_;
    int windowState_ = 0;
    int zoomIndex_ = 0;
    int largestZoomIndex_ = 0;
};

}  // namespace vt::ui
