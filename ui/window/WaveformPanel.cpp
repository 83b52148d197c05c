/*
 * Joins the track view, the window and the audio session. Bind comes first: it looks up the
 * widgets, gives the track its session and wires the time fields; until a track is found, calls
 * here do nothing or return an empty or zero result. Selections pass straight to the track, a
 * typed time is checked against the session's current length before it gets there, and positions
 * in window coordinates are turned into track columns and then into seconds.
 */
#include "ui/window/WaveformPanel.h"

#include <QCoreApplication>

#include "engine/AudioManage.h"
#include "ui/look/Texts.h"
#include "ui/track/TrackTime.h"
#include "ui/window/WindowEvents.h"

namespace vt::ui {

// The time fields go first, since their callback captures this panel. The track then lets go of
// the session, which it was only lent.
WaveformPanel::~WaveformPanel() {
    timeEdits_.reset();
    if (SAudioTrack* t = view_.track()) t->SetSession(nullptr);
}

void WaveformPanel::Bind(QWidget* window, AudioManage& session) {
    window_ = window;
    view_.AttachByName(window);
    session_ = &session;
    if (SAudioTrack* t = view_.track()) t->SetSession(&session);
    timeEdits_ = std::make_unique<SelectionTimeEdits>(
        view_.startText(), view_.endText(), view_.lengthText(),
        [this](TimeField field, const QString& typed) { return TakeTypedTime(field, typed); });
    // The first picture of an import ends with 100, which closes the progress dialog.
    view_.SetProgressSink([this](int percent) {
        if (!window_) return;
        // sendEvent delivers before it returns and takes no ownership, so the event can live on
        // the stack.
        ProgressEvent progress(percent);
        QCoreApplication::sendEvent(window_, &progress);
    });
}

void WaveformPanel::OnSelectionChosen(std::function<void()> chosen) {
    SAudioTrack* t = view_.track();
    if (!t) return;
    // The track is also the context object, so the connection ends with it. Each call adds another
    // handler and replaces none.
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
    // With the track's left edge at window x 40, a pointer at x 100 gives column 60, and the zoom
    // is centred on that column's time.
    const double seconds = view_.SecondsAt(t->mapFrom(window_.data(), windowPos).x());
    if (in) {
        view_.ZoomIn(seconds);
    } else {
        view_.ZoomOut(seconds);
    }
}

// Returns the message for a refused entry, leaving the selection as it was, or an empty string
// once the entry is applied.
QString WaveformPanel::TakeTypedTime(TimeField field, const QString& typed) {
    SAudioTrack* t = view_.track();
    const bool audio = t && session_ && session_->hasFile();
    const AudioInfo info = audio ? session_->info() : AudioInfo{};
    const std::int64_t frames = audio ? session_->GetCurrentFrames() : 0;
    const TypedSelection taken = ApplyTypedTime(field, typed, GetSelectionTimes(), frames, info.sampleRate);
    switch (taken.error) {
        case TypedTimeError::None:
            break;
        case TypedTimeError::Malformed:
            return text::T(text::kTypedTimeMalformed);
        case TypedTimeError::OutOfRange:
            return text::T(text::kTypedTimeOutOfRange);
        case TypedTimeError::PastEnd:
            return text::T(text::kTypedTimePastEnd).arg(FormatSeconds(audio ? session_->GetCurrentDuration() : 0));
    }
    t->ShowSelection(taken.selection);
    // Only the start field brings the start into view; an entry in another field shows the end.
    view_.RevealTime(field == TimeField::Start ? taken.selection.start : taken.selection.end);
    // Made by the user like a selection on the track: the window records it.
    emit t->SelectionChosen();
    return {};
}

void WaveformPanel::StepSelection(int direction, bool bySecond, bool extend) {
    if (SAudioTrack* t = view_.track())
        t->StepSelection(direction, bySecond ? SAudioTrack::StepSize::Second : SAudioTrack::StepSize::Pixel, extend);
}

bool WaveformPanel::ClampToLength(double seconds) {
    SAudioTrack* t = view_.track();
    return t && t->ClampToLength(seconds);
}

QRect WaveformPanel::TrackRect() const {
    SAudioTrack* t = view_.track();
    if (!t || !window_) return {};
    return QRect(t->mapTo(window_.data(), QPoint(0, 0)), t->size());
}

double WaveformPanel::SecondsAtWindowPos(QPoint windowPos) const {
    SAudioTrack* t = view_.track();
    if (!t || !window_) return 0;
    return view_.SecondsAt(t->mapFrom(window_.data(), windowPos).x());
}

}  // namespace vt::ui
