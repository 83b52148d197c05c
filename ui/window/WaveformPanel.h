/*
 * Forwards zoom, scroll, play position and session events straight to one TrackView held by value,
 * so that state lives in the view and not here. The window and the session arrive through Bind,
 * and the typed selection times exist only after it. Work that needs more than a plain forward,
 * such as window positions and typed times, is declared here and defined out of line.
 */
#pragma once
// The waveform panel of the main window: the track and ruler of its layout under one
// TrackView, reached by the window through ITrackPanel.

#include <QPointer>

#include <memory>

#include "ui/track/AudioTrack.h"
#include "ui/track/SelectionTimeEdits.h"
#include "ui/window/TrackPanel.h"
#include "ui/track/TrackView.h"

namespace vt::ui {

class WaveformPanel : public ITrackPanel {
public:
    ~WaveformPanel() override;

    void Bind(QWidget* window, AudioManage& session) override;
    Selection GetSelectionTimes() const override;
    void ShowSelection(Selection selection) override;
    void FollowPlayTime(double seconds) override { view_.FollowPlayTime(seconds); }
    void ZoomIn() override { view_.ZoomIn(); }
    void ZoomOut() override { view_.ZoomOut(); }
    void ZoomToFit() override { view_.ZoomToFit(); }
    void ZoomToSelection() override { view_.ZoomToSelection(); }
    void ZoomAt(bool in, QPoint windowPos) override;
    void ScrollWheel(int angle) override { view_.ScrollWheel(angle); }
    void RevealTime(double seconds) override { view_.RevealTime(seconds); }
    double SecondsPerUnit() const override { return view_.SecondsPerUnit(); }
    int PixelsPerUnit() const override { return view_.PixelsPerUnit(); }
    void SetViewWidth(int width) override { view_.SetViewWidth(width); }
    // The view takes the state as a number: 1 for maximized, 0 otherwise.
    void SetWindowState(bool maximized) override { view_.SetWindowState(maximized ? 1 : 0); }
    void OnImportCompleted(double durationSeconds) override { view_.OnImportCompleted(durationSeconds); }
    void OnSessionRestored(double currentDurationSeconds) override { view_.OnSessionRestored(currentDurationSeconds); }
    void OnSelectionChosen(std::function<void()> chosen) override;
    void SetProgressSink(std::function<void(int percent)> sink) override { view_.SetProgressSink(std::move(sink)); }
    QRect TrackRect() const override;
    double SecondsAtWindowPos(QPoint windowPos) const override;
    void Refresh() override { view_.InvalidatePanel(); }
    bool ClampToLength(double seconds) override;

    void StepSelection(int direction, bool bySecond, bool extend) override;

    // Refers to a member, so the reference must not outlive the panel.
    TrackView& view() { return view_; }
    SAudioTrack* track() const { return view_.track(); }
    // The typed selection times (null before Bind).
    SelectionTimeEdits* timeEdits() const { return timeEdits_.get(); }

private:
    // Takes a time typed into a selection text: empty when taken, else why not.
    QString TakeTypedTime(TimeField field, const QString& typed);

    // Declared first and so destroyed last: the time edits go while the view still exists.
    TrackView view_;
    // Turns null by itself when the window is destroyed, so test it before use.
    QPointer<QWidget> window_;
    // A plain pointer that does not keep the session alive.
    AudioManage* session_ = nullptr;
    std::unique_ptr<SelectionTimeEdits> timeEdits_;
};

}  // namespace vt::ui
