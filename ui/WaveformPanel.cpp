/*
 * Connects one TrackView to the main window and the audio session. Bind must come first: until it
 * has found a track, the calls here do nothing or return empty values. Window positions are mapped
 * into the track's own coordinates before the view turns them into times.
 */
#include "ui/WaveformPanel.h"

#include <QCoreApplication>

#include "ui/WindowEvents.h"

namespace vt::ui {

WaveformPanel::~WaveformPanel() {
    // The track belongs to the window's layout and may outlive this panel, so its session is taken
    // away here.
    if (SAudioTrack* t = view_.track()) t->SetSession(nullptr);
}

void WaveformPanel::Bind(QWidget* window, AudioManage& session) {
    window_ = window;
    view_.AttachByName(window);
    if (SAudioTrack* t = view_.track()) t->SetSession(&session);
    // The first picture of an import ends with 100, which closes the progress dialog.
    view_.SetProgressSink([this](int percent) {
        if (!window_) return;
        ProgressEvent progress(percent);
        // sendEvent delivers before it returns, which is why the event can live on the stack.
        QCoreApplication::sendEvent(window_, &progress);
    });
}

void WaveformPanel::OnSelectionChosen(std::function<void()> chosen) {
    SAudioTrack* t = view_.track();
    if (!t) return;
    // With the track as context object, the connection ends when the track is destroyed.
    QObject::connect(t, &SAudioTrack::SelectionChosen, t, std::move(chosen));
}

Selection WaveformPanel::GetSelectionTimes() const {
    if (!view_.track()) return {};
    return view_.track()->GetSelectionTimes();
}

void WaveformPanel::ShowSelection(Selection selection) {
    if (view_.track()) view_.track()->ShowSelection(selection);
}

void WaveformPanel::ZoomAt(bool in, QPoint windowPos) {
    SAudioTrack* t = view_.track();
    if (!t || !window_) return;
    // The track is the scrolled content, so its local x already includes the scroll offset.
    const double seconds = view_.SecondsAt(t->mapFrom(window_.data(), windowPos).x());
    if (in) {
        view_.ZoomIn(seconds);
    } else {
        view_.ZoomOut(seconds);
    }
}

bool WaveformPanel::ClampToLength(double seconds) {
    SAudioTrack* t = view_.track();
    return t && t->ClampToLength(seconds);
}

QRect WaveformPanel::TrackRect() const {
    SAudioTrack* t = view_.track();
    if (!t || !window_) return {};
    // The origin moves with scrolling: a track scrolled 200 pixels to the right starts 200 further
    // left in the window.
    return QRect(t->mapTo(window_.data(), QPoint(0, 0)), t->size());
}

double WaveformPanel::SecondsAtWindowPos(QPoint windowPos) const {
    SAudioTrack* t = view_.track();
    if (!t || !window_) return 0;
    return view_.SecondsAt(t->mapFrom(window_.data(), windowPos).x());
}

}  // namespace vt::ui
