#pragma once
// What the waveform panel shows, apart from any widget: the selection (or cursor) with its
// texts, the play position heard, the loop mode, and the zoom level and window origin that
// make up the panel's TrackScale. The track, the ruler, the selection texts and the play
// controls are given a model and draw what it says; whoever changes it (the mouse on the
// track, the keys, an edit, the zoom buttons) changes it here, and every view hears of it
// through the signals, each once per change. UI thread only.

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

#include "engine/EditResult.h"
#include "ui/track/SelectionSteps.h"
#include "ui/track/TrackScale.h"

namespace vt {
class AudioManage;
}

namespace vt::ui {

// The selection's start, end and length as the panel shows them.
struct SelectionTexts {
    QString start, end, length;
    friend bool operator==(const SelectionTexts&, const SelectionTexts&) = default;
};

class TrackViewModel : public QObject {
    Q_OBJECT

public:
    // The zoom steps in seconds per unit, finest first: pleasant fractions of a second down to
    // where a sample of 44.1 kHz audio is 8 pixels wide (184 px per 0.5 ms: 8.3 px), then the
    // whole-second levels. Zooming out goes on past the table to "fit", where the whole audio
    // fills the visible view, and stops there.
    static constexpr std::array<double, 19> kZoomSteps{0.0005, 0.001, 0.002, 0.005, 0.01, 0.02, 0.05,
                                                       0.1,    0.2,   0.5,   1,     5,    15,   30,
                                                       60,     300,   900,   1800,  3600};
    static constexpr double kFinestSecondsPerUnit = kZoomSteps[0];
    // The level of a model no panel has zoomed yet (a lone track or ruler).
    static constexpr double kLoneSecondsPerUnit = 1;
    // The unit width when the layout gives none.
    static constexpr int kDefaultPixelsPerUnit = 184;
    // No widget may be wider than QWIDGETSIZE_MAX (16,777,215, which as a fixed width means
    // no width at all): wider content is shown through a window a little narrower, its origin
    // moved along with the view (TrackScale::originX).
    static constexpr int kWidestWindow = 16'000'000;
    // The panel's narrowest content width.
    static constexpr int kMinViewWidth = 1600;
    // A picture reaches this many pixels past the unit edge at or after the audio's end.
    static constexpr int kPictureMargin = 10;

    explicit TrackViewModel(QObject* parent = nullptr);

    // --- the audio ----------------------------------------------------------------------
    // The session whose current version the panel shows; it must outlive the model or be
    // replaced (or set to null) first.
    void SetSession(AudioManage* session);
    AudioManage* session() const { return session_; }
    // The current version's duration; infinite without audio, where nothing limits a selection.
    double AudioEndSeconds() const;
    // The audio's end and rate, which keyboard steps and Shift+clicks stay within.
    StepBounds Bounds() const;

    // --- selection ----------------------------------------------------------------------
    // In seconds; start equals end for a cursor.
    Selection selection() const { return selection_; }
    const SelectionTexts& selectionTexts() const { return texts_; }
    // The selection's start, end and length to the millisecond (ExactTimeText): what the
    // shortened texts stand for, for the typing fields, their tips and assistive technology.
    SelectionTexts exactTexts() const;
    // The edge a drag, Shift+click or Shift+arrow moves; the other one stays.
    MovingEdge movingEdge() const { return moving_; }
    // Exactly these times (what an engine edit returns); start equal to end is a cursor; the
    // texts are the times themselves.
    void ShowSelection(Selection selection, MovingEdge moving = MovingEdge::End);
    // The times and the texts a view worked out (the track's pixel columns).
    void SetSelection(Selection selection, const SelectionTexts& texts, MovingEdge moving = MovingEdge::End);
    // The keyboard's steps: `direction` -1 or +1, by one pixel's time (at least one frame) or
    // by one second; `extend` moves the moving edge instead of the cursor. Returns the time
    // of the edge that moved, none without audio.
    enum class StepSize { Pixel, Second };
    std::optional<double> StepSelection(int direction, StepSize size, bool extend);

    // --- play position and loop ---------------------------------------------------------
    // The time heard, negative when there is none to show.
    double playSeconds() const { return playSeconds_; }
    void SetPlaySeconds(double seconds);
    bool loop() const { return loop_; }
    void SetLoop(bool on);
    // The audio is now `seconds` long: the play position, the cursor and the selection past
    // that move back to it. True when the play position moved.
    bool ClampToLength(double seconds);

    // --- zoom and window ----------------------------------------------------------------
    // Every conversion between times and positions on the panel goes through this.
    TrackScale Scale() const { return scale_; }
    double SecondsPerUnit() const { return scale_.secondsPerUnit; }
    int PixelsPerUnit() const { return scale_.pixelsPerUnit; }
    std::int64_t OriginX() const { return scale_.originX; }
    void SetSecondsPerUnit(double secondsPerUnit);
    // One zoom unit is this many pixels on ruler and track alike (the layout's ruler
    // "offset"); a width that is not positive means the standard one.
    void SetPixelsPerUnit(int pixels);
    // The content edge at the track's and ruler's x = 0.
    void SetOriginX(std::int64_t originX);
    // The main window's maximized flag; pictures remember the state they were built in.
    int windowState() const { return windowState_; }
    void SetWindowState(int maximized);

signals:
    void selectionChanged();
    // The user made a selection or placed the cursor (the mouse released on the track, a
    // typed time taken).
    void selectionChosen();
    void playSecondsChanged(double seconds);
    void loopChanged(bool on);
    // The window's origin moved `delta` pixels on; scaleChanged follows.
    void originMoved(std::int64_t delta);
    // The zoom level, the unit width or the window's origin changed.
    void scaleChanged();
    void windowStateChanged();
    // Another session (or none) is shown.
    void sessionChanged();

private:
    AudioManage* session_ = nullptr;
    Selection selection_;
    SelectionTexts texts_;
    MovingEdge moving_ = MovingEdge::End;
    double playSeconds_ = -1;
    bool loop_ = false;
    TrackScale scale_{kLoneSecondsPerUnit, kDefaultPixelsPerUnit, 0};
    int windowState_ = 0;
};

}  // namespace vt::ui
