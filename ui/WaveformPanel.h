/*
 * Implements the window's panel interface by forwarding to a TrackView that it owns. Zoom and
 * scrolling stay in the view and the selection in the track; the panel itself adds only the window
 * pointer, needed for mapping positions and reporting progress.
 */
#pragma once
// The waveform panel of the main window: the track and ruler of its layout under one
// TrackView, reached by the window through ITrackPanel.

#include <QPointer>

#include "ui/AudioTrack.h"
#include "ui/TrackPanel.h"
#include "ui/TrackView.h"

namespace vt::ui {

class WaveformPanel : public ITrackPanel {
public:
    ~WaveformPanel() override;

    // Keeps pointers to both arguments' objects without owning them; the session is handed to the
    // track, which is released from it in the destructor.
    void Bind(QWidget* window, AudioManage& session) override;
    Selection GetSelectionTimes() const override;
    void ShowSelection(Selection selection) override;
    void FollowPlayTime(double seconds) override { view_.FollowPlayTime(seconds); }
    void ZoomIn() override { view_.ZoomIn(); }
    void ZoomOut() override { view_.ZoomOut(); }
    void ZoomAt(bool in, QPoint windowPos) override;
    void ScrollWheel(int angle) override { view_.ScrollWheel(angle); }
    void RevealTime(double seconds) override { view_.RevealTime(seconds); }
    int SecondsPerUnit() const override { return view_.SecondsPerUnit(); }
    int PixelsPerUnit() const override { return view_.PixelsPerUnit(); }
    void SetViewWidth(int width) override { view_.SetViewWidth(width); }
    void SetWindowState(bool maximized) override { view_.SetWindowState(maximized ? 1 : 0); }
    void OnImportCompleted(double durationSeconds) override { view_.OnImportCompleted(durationSeconds); }
    void OnSessionRestored(double currentDurationSeconds) override { view_.OnSessionRestored(currentDurationSeconds); }
    void OnSelectionChosen(std::function<void()> chosen) override;
    QRect TrackRect() const override;
    double SecondsAtWindowPos(QPoint windowPos) const override;
    // Goes through InvalidatePanel, so the current version's picture is brought up to date before
    // the repaint.
    void Refresh() override { view_.InvalidatePanel(); }
    bool ClampToLength(double seconds) override;

    TrackView& view() { return view_; }
    SAudioTrack* track() const { return view_.track(); }

private:
    // Cannot be copied, which makes the panel uncopyable too; its progress sink captures the
    // panel's address.
    TrackView view_;
    // Becomes null when the window is destroyed, so later position queries give an empty rectangle
    // or 0.
    QPointer<QWidget> window_;
};

}  // namespace vt::ui
