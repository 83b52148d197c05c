#pragma once
// The waveform track: each channel's smallest and largest samples under every pixel column
// (the samples themselves when zoomed in close), a cursor or selection placed with the mouse,
// and the play line.
//
// Positions here are track coordinates: x = 0 is time 0 and x grows with time over the
// whole content, however far the scroll view has moved; times and positions convert through
// the panel's TrackScale. Each version of the history has its own picture (WaveformPicture.h),
// kept by version number as the session's history reports versions added and discarded; what
// it draws is read off the UI thread, and only the visible part is drawn, so the cost of a
// paint does not grow with the length of the audio. Everything here runs on the UI thread.

#include <QColor>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "engine/EditResult.h"
#include "engine/HistoryObserver.h"
#include "ui/look/AttributeWidget.h"
#include "ui/track/SelectionSteps.h"
#include "ui/track/TrackScale.h"
#include "ui/track/WaveformPainter.h"
#include "ui/track/WaveformPicture.h"

namespace vt {
class AudioManage;
}

namespace vt::ui {

class TrackView;

// Columns [left, right) of the track; narrower than 2 it is a cursor at `right`.
struct PixelSpan {
    int left = 0;
    int right = 0;
    int width() const { return right - left; }
    bool isCursor() const { return width() < 2; }
    friend bool operator==(const PixelSpan&, const PixelSpan&) = default;
};

class HistoryRelay;

class SAudioTrack : public AttributeWidget, public IHistoryObserver {
    Q_OBJECT

public:
    static inline const QColor kBarColor = kWaveColor;
    static inline const QColor kCursorColor{0, 162, 255};
    static inline const QColor kSelectionColor{213, 213, 213, 180};
    static inline const QColor kPlayLineColor{75, 224, 68};
    static inline const QColor kRebuiltPlayLineColor{255, 192, 0};

    explicit SAudioTrack(QWidget* parent = nullptr);
    ~SAudioTrack() override;

    // Attributes: "track_offset" (decimal or 0x hex; the spacing of the bars the track once
    // drew, read and kept but no longer drawn) and "colorBkgnd".
    int barSpacing() const { return barSpacing_; }

    // The panel the track belongs to; until it has one (or after it is gone) the track
    // measures at one second per unit and the standard unit width, and scrolls nothing.
    void SetTrackView(TrackView* view) { view_ = view; }
    const TrackView* trackView() const { return view_; }
    // The session whose versions are shown; the track observes its history (through a relay
    // onto this thread) and starts with an empty slot for each version it already holds. The
    // session must outlive the track or be replaced (or set to null) first.
    void SetSession(AudioManage* session);

    // --- pictures -----------------------------------------------------------------------
    // Version n's summary is read (off the UI thread) when version n is added while shown,
    // else when it is first shown; the versions of a history just taken over (an import, a
    // restore) are shown once the window has picked the zoom, and then only the shown one is
    // read.
    // A file was imported and the zoom picked: a cursor at the start, no play line, the
    // shown picture brought up to date and the view fitted to it; then reports progress 100.
    void BuildInitialPicture();
    // The same after a restore, without the progress report.
    void RestorePictures();
    // The history's reports (HistoryObserver.h), on this thread.
    void VersionAdded(int n) override;
    void VersionsDiscarded(int from) override;
    void Reset() override;
    // Brings the shown version's picture up to the zoom and window state.
    void EnsureCurrentPicture();
    // The zoom changed: the selection and the play line keep their times and move to them.
    void OnZoomChanged();
    // The view's window onto the content moved `delta` pixels on: a drag's anchor, held in
    // pixels, moves back by as much, and the selection and play line follow their times.
    void OnWindowMoved(std::int64_t delta);

    // --- selection ----------------------------------------------------------------------
    void UpdateSelectionTexts(PixelSpan selection);
    // The selection in seconds; start equals end for a cursor.
    Selection GetSelectionTimes() const;
    // After an edit: a selection `width` pixels wide from where the edit happened (the
    // cursor, or the selection's start); 1 or less leaves a cursor there.
    void SetSelectionWidth(int width);
    // Exactly these times (what an engine edit returns); start equal to end is a cursor.
    void ShowSelection(Selection selection);
    // The keyboard's steps: `direction` -1 or +1, by one pixel's time (at least one frame) or
    // by one second; `extend` moves the selection's moving edge instead of the cursor. The
    // moved edge is scrolled into view.
    enum class StepSize { Pixel, Second };
    void StepSelection(int direction, StepSize size, bool extend);
    // The play line at `seconds`; it keeps that time through zoom changes.
    void ShowPlayTime(double seconds);
    // The audio is now `seconds` long: the play line, the cursor and the selection past that
    // move back to it, with their texts. True when the play line moved.
    bool ClampToLength(double seconds);
    // The current version's duration; infinite without audio, where nothing limits a selection.
    double AudioEndSeconds() const { return AudioEnd(); }

    // --- state, for the window and tests -------------------------------------------------
    PixelSpan selection() const { return selection_; }
    int playLineX() const { return playLineX_; }
    int pictureCount() const { return static_cast<int>(pictures_.size()); }
    // The coarse levels of version `index`'s summary have arrived: its waveform can be drawn.
    bool waveformLoaded(int index) const { return pictures_.Loaded(index); }
    // A read the waveform asked for has not arrived yet.
    bool waveformPending() const { return pictures_.pending(); }
    // The content width the picture of version `index` needs at the zoom it was shown at.
    int pictureWidth(int index) const;
    // Bytes the cached pictures hold.
    std::size_t heldBytes() const;

signals:
    // The user made a selection or placed the cursor with the mouse (the button released).
    void SelectionChosen();

protected:
    bool SetOwnAttribute(const QString& name, const QString& value) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    using Picture = WaveformPictures::Picture;

    // Shows version `index`'s picture at the current zoom and window state: its width, and
    // its summary asked for.
    void BuildPicture(int index);
    VersionFile FileOf(int index) const;
    // Rebuilds the shown version's picture if stale; true when it did.
    bool RebuildCurrentPictureIfStale(bool deferWidth);
    // Fits the view's width to the shown picture, now or right after the paint in progress.
    void FitViewWidth(bool defer);
    Picture* CurrentPicture();
    double VersionDuration(int index) const;
    void ResetSelection();
    // The band of a selection's times at the current scale; a range is at least 2 wide.
    PixelSpan BandOf(Selection times, bool cursor) const;
    void SetSelection(PixelSpan selection);
    // The current version's duration; infinite without audio, where nothing limits a selection.
    double AudioEnd() const;
    // The edge where the audio ends; it and every edge past it stand for the end itself.
    // Saturates without audio.
    int AudioEndX() const { return Scale().XOf(AudioEnd()); }
    // `span` cut at the audio's end; wholly past it, a cursor at the end.
    PixelSpan WithinAudio(PixelSpan span) const;
    void PaintWave(QPainter& painter, const QRect& area);
    // The columns the view shows (the whole track without a view).
    std::pair<int, int> VisibleColumns() const;
    // The dashed cursor or play line over column x.
    void DrawMarkLine(QPainter& painter, int x, const QColor& color) const;
    // The panel's scale and state, or a lone track's (the first zoom level, the standard unit).
    TrackScale Scale() const;
    int WindowState() const;
    void ShowSelectionTexts(const QString& start, const QString& end, const QString& length);
    // The audio's end and rate, which keyboard steps and Shift+clicks stay within.
    StepBounds Bounds() const;
    // Shows a selection made by a step or a Shift+click and remembers its moving edge.
    void ShowStepped(const SteppedSelection& stepped);

    TrackView* view_ = nullptr;
    AudioManage* session_ = nullptr;
    std::unique_ptr<HistoryRelay> relay_;
    int barSpacing_ = 8;

    WaveformPictures pictures_;  // by version number; an empty slot is built when shown
    // A history was just taken over: its pictures wait for BuildInitialPicture or
    // RestorePictures, which come once the window picked the zoom for it.
    bool awaitingZoom_ = true;
    bool rebuiltSincePaint_ = false;

    PixelSpan anchor_;
    PixelSpan selection_;
    Selection times_;
    bool dragging_ = false;
    // The edge a drag, Shift+click or Shift+arrow moves; the other one stays.
    MovingEdge moving_ = MovingEdge::End;
    // While a Shift+drag runs: the time that stays; the selection runs from it to the mouse.
    std::optional<double> extendFixed_;
    double playTime_ = -1;  // none while negative
    int playLineX_ = -1;
};

}  // namespace vt::ui
