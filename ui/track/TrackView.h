#pragma once
// The waveform panel as a whole: the track, the ruler above it, the scroll view holding both,
// the selection texts beside it, and the zoom state they share. The main window's panel owns
// one; tests make their own and attach their widgets to it. UI thread only: a worker that
// needs the scale gets its values handed over before it starts.

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "ui/track/AudioTrack.h"
#include "ui/track/TimeRuler.h"
#include "ui/track/TrackScale.h"

namespace vt::ui {

class TrackView {
public:
    // The zoom steps in seconds per unit, finest first: pleasant fractions of a second down to
    // where a sample of 44.1 kHz audio is 8 pixels wide (184 px per 0.5 ms: 8.3 px), then the
    // whole-second levels. Zooming out goes on past the table to "fit", where the whole audio
    // fills the visible view, and stops there.
    static constexpr std::array<double, 19> kZoomSteps{0.0005, 0.001, 0.002, 0.005, 0.01, 0.02, 0.05,
                                                       0.1,    0.2,   0.5,   1,     5,    15,   30,
                                                       60,     300,   900,   1800,  3600};
    static constexpr double kFinestSecondsPerUnit = kZoomSteps[0];
    // The level of a track or ruler without a panel.
    static constexpr double kLoneSecondsPerUnit = 1;
    // No widget may be wider than QWIDGETSIZE_MAX (16,777,215, which as a fixed width means
    // no width at all): wider content is shown through a window a little narrower, its origin
    // moved along with the view (TrackScale::originX).
    static constexpr int kWidestWindow = 16'000'000;
    // The panel's narrowest content width, and the unit width when no ruler gives one.
    static constexpr int kMinViewWidth = 1600;
    static constexpr int kDefaultPixelsPerUnit = 184;
    // A picture reaches this many pixels past the unit edge at or after the audio's end.
    static constexpr int kPictureMargin = 10;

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
    TrackScale Scale() const { return {secondsPerUnit_, PixelsPerUnit(), originX_}; }
    double SecondsPerUnit() const { return secondsPerUnit_; }
    // The ruler's "offset": one zoom unit is that many pixels on ruler and track alike.
    int PixelsPerUnit() const;
    // The time at a track or ruler x.
    double SecondsAt(double x) const { return Scale().SecondsAt(x); }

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

    // The width of the scroll view's content, the track and the ruler.
    void SetViewWidth(int width);
    // Repaints the panel; the shown version's picture is brought up to date first. The
    // window calls it wherever the panel must show a new state (edits, undo, redo, zoom).
    void InvalidatePanel();

    // --- scrolling ----------------------------------------------------------------------
    // The scroll view's horizontal origin in the track's x (0 without a scroll view).
    int ScrollX() const;
    // The content position at the view's left edge, whatever the window's origin.
    std::int64_t ContentLeft() const { return originX_ + ScrollX(); }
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
    // The furthest scroll position: the audio's end at the view's right edge, so the scroll
    // bar never runs past the audio.
    int ScrollLimit() const;

    // --- protocols ----------------------------------------------------------------------
    // An import completed: the first view (the whole audio fits, or `secondsPerUnit` when
    // given), content width, the first picture.
    void OnImportCompleted(double durationSeconds, std::optional<double> secondsPerUnit = std::nullopt);
    // The same for a restored history, whose current version may be any of its versions.
    void OnSessionRestored(double currentDurationSeconds);
    // Playback reached `seconds`: moves the play line there and keeps it in view, turning
    // whole pages when it passed the right edge and going back with it (a loop, a seek),
    // unless the user moved the view away from it; it follows again once back in view.
    void FollowPlayTime(double seconds);

private:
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

    QPointer<SAudioTrack> track_;
    QPointer<TimeRuler> ruler_;
    QPointer<QScrollArea> scroll_;
    QMetaObject::Connection scrollLimitHook_;
    QMetaObject::Connection userScrollHook_;
    QMetaObject::Connection windowHook_;
    QPointer<QLabel> position_;
    QPointer<QLabel> start_;
    QPointer<QLabel> end_;
    QPointer<QLabel> length_;
    std::function<void(int)> progressSink_;
    int windowState_ = 0;
    double secondsPerUnit_ = 1;
    std::int64_t originX_ = 0;  // the window's origin: the content position at the track's x = 0
    int windowWidth_ = 0;       // the track's and ruler's width
    bool movingWindow_ = false;
    bool atFit_ = false;
    int fitWidth_ = 0;          // the visible width the fit level was taken for
    bool viewMovedByUser_ = false;  // since the play line was last followed
};

}  // namespace vt::ui
