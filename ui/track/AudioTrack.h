#pragma once
// The waveform track: each channel's smallest and largest samples under every pixel column
// (the samples themselves when zoomed in close), a cursor or selection placed with the mouse,
// and the play line.
//
// The track draws what its view model (TrackViewModel.h) says: the selection, the play
// position and the scale; a mouse selection is written there. Positions here are widget
// coordinates of the model's window onto the content; times and positions convert through
// the model's TrackScale. Each version of the history has its own picture (WaveformPicture.h),
// kept by version number as the session's history reports versions added and discarded; what
// it draws is read off the UI thread, and only the visible part is drawn, so the cost of a
// paint does not grow with the length of the audio. Everything here runs on the UI thread.

#include <QColor>
#include <QPointer>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/EditResult.h"
#include "engine/HistoryObserver.h"
#include "ui/look/AttributeWidget.h"
#include "ui/track/SelectionSteps.h"
#include "ui/track/TrackScale.h"
#include "ui/track/TrackViewModel.h"
#include "ui/track/WaveformPainter.h"
#include "ui/track/WaveformPicture.h"

namespace vt {
class AudioManage;
}

namespace vt::ui {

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
    // The frame shown while the track has the keyboard; the skin sets it with the other
    // controls' focus frame.
    Q_PROPERTY(QColor focusFrameColor MEMBER focusFrameColor_)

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

    // The model the track draws; null gives it back its own, a lone track's (one second per
    // unit, the standard unit width, no audio). The track observes the history of the model's
    // session (through a relay onto this thread) and starts with an empty slot for each
    // version it already holds.
    void SetModel(TrackViewModel* model);
    TrackViewModel& model() const { return *model_; }
    bool hasOwnModel() const { return model_ == &ownModel_; }
    // What the panel holding the track tells it of the scroll view: the columns it shows
    // [first, last] (without it the whole track), and a drag at track x scrolling a line
    // toward x when x is past the visible part, returning how far the view moved.
    void SetVisibleColumns(std::function<std::pair<int, int>()> visible) { visibleColumns_ = std::move(visible); }
    void SetDragScroll(std::function<int(double x)> scroll) { dragScroll_ = std::move(scroll); }

    // --- pictures -----------------------------------------------------------------------
    // Version n's summary is read (off the UI thread) when version n is added while shown,
    // else when it is first shown; the versions of a history just taken over (an import, a
    // restore) are shown once the window has picked the zoom, and then only the shown one is
    // read.
    // A history was taken over (an import, a restore) and the zoom picked: a cursor at the
    // start, no play line, the shown picture brought up to date and the view fitted to it.
    void RestorePictures();
    // The history's reports (HistoryObserver.h), on this thread.
    void VersionAdded(int n) override;
    void VersionsDiscarded(int from) override;
    void Reset() override;
    // Brings the shown version's picture up to the zoom and window state.
    void EnsureCurrentPicture();

    // --- selection ----------------------------------------------------------------------
    // A selection `width` pixels wide from where an edit happened (the cursor, or the
    // selection's start); 1 or less leaves a cursor there.
    void SetSelectionWidth(int width);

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
    // The shown picture wants the panel's content this wide.
    void contentWidthWanted(int width);

protected:
    bool SetOwnAttribute(const QString& name, const QString& value) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor focusFrameColor_{30, 111, 217};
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
    // The model's state drawn afresh: the band follows the selection's times (unless the
    // mouse just drew it), the play line its time, the history observed that of its session.
    void OnSelectionChanged();
    void OnScaleChanged();
    void OnOriginMoved(std::int64_t delta);
    void OnPlaySecondsChanged();
    void OnSessionChanged();
    // A band the mouse drew: its times and texts go to the model, the band stays as drawn.
    void SelectBand(PixelSpan band, MovingEdge moving);
    // The band of a selection's times at the current scale; a range is at least 2 wide.
    PixelSpan BandOf(Selection times, bool cursor) const;
    void SetSelection(PixelSpan selection, MovingEdge moving);
    double AudioEnd() const { return model_->AudioEndSeconds(); }
    // The edge where the audio ends; it and every edge past it stand for the end itself.
    // Saturates without audio.
    int AudioEndX() const { return Scale().XOf(AudioEnd()); }
    // `span` cut at the audio's end; wholly past it, a cursor at the end.
    PixelSpan WithinAudio(PixelSpan span) const;
    void PaintWave(QPainter& painter, const QRect& area);
    std::pair<int, int> VisibleColumns() const;
    // The dashed cursor or play line over column x.
    void DrawMarkLine(QPainter& painter, int x, const QColor& color) const;
    TrackScale Scale() const { return model_->Scale(); }

    TrackViewModel ownModel_;
    TrackViewModel* model_ = &ownModel_;
    std::function<std::pair<int, int>()> visibleColumns_;
    std::function<int(double)> dragScroll_;
    AudioManage* session_ = nullptr;
    std::unique_ptr<HistoryRelay> relay_;
    int barSpacing_ = 8;

    WaveformPictures pictures_;  // by version number; an empty slot is built when shown
    // A history was just taken over: its pictures wait for RestorePictures, which comes once
    // the panel picked the zoom for it.
    bool awaitingZoom_ = true;
    bool rebuiltSincePaint_ = false;

    PixelSpan anchor_;
    PixelSpan selection_;  // the model's selection as drawn
    bool drawingBand_ = false;  // while the mouse's band goes to the model
    bool dragging_ = false;
    // While a Shift+drag runs: the time that stays; the selection runs from it to the mouse.
    std::optional<double> extendFixed_;
    int playLineX_ = -1;  // none while negative
};

}  // namespace vt::ui
