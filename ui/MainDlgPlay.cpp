// Playback from the window: the play button, the position reports and the end.
#include <QCoreApplication>
#include <QIcon>
#include <QLabel>
#include <QSlider>

#include <cmath>

#include "ui/KeyBindings.h"
#include "ui/MainDlg.h"
#include "ui/Texts.h"
#include "ui/TrackTime.h"
#include "ui/WindowEvents.h"
#include "ui_MainDlg.h"

namespace vt::ui {

namespace {
void ShowPlayButton(QAbstractButton* button, bool playing) {
    button->setIcon(QIcon(playing ? QStringLiteral(":/images/stop.svg") : QStringLiteral(":/images/play.svg")));
    button->setToolTip(WithKey(text::T(playing ? text::kTipStop : text::kTipPlay), "btn_play"));
}
}  // namespace

void PlaybackPoster::OnPlayPosition(const SampleSpan& range, std::int64_t playedSamples) {
    QCoreApplication::postEvent(window_, new PlayPositionEvent(range.start, playedSamples));
}

void PlaybackPoster::OnPlayFinished() { QCoreApplication::postEvent(window_, new PlayFinishedEvent); }

void CMainDlg::OnPlay() {
    if (playing()) {
        StopPlaying();
        return;
    }
    const Selection selection = panel_->GetSelectionTimes();
    if (Status status = session_.Play(selection.start, selection.end, &playbackPoster_); !status) {
        if (status.kind() != ErrorKind::Busy) ShowNotice(text::kPlayFailed);
        return;
    }
    ShowPlayButton(ui_->btn_play, true);
    EnableEditControls(false);
}

void CMainDlg::StopPlaying() {
    const Status status = session_.StopPlayback();
    ShowPlayButton(ui_->btn_play, false);
    EnableEditControls(true);
    // A read failure cut the playback short.
    if (!status && !closing_) ShowNotice(text::kPlayFailed);
}

void CMainDlg::OnPlayPosition(std::int64_t rangeStart, std::int64_t delivered) {
    if (!playing()) return;  // a report that was under way when playback stopped
    const AudioInfo& info = session_.info();
    if (info.sampleRate <= 0 || info.channels <= 0) return;
    const std::int64_t total = session_.GetCurrentSamples();
    const std::int64_t position = rangeStart + delivered;
    if (total > 0) {
        ui_->play_slider->setValue(
            static_cast<int>(std::ceil(static_cast<double>(position) / static_cast<double>(total) * 100.0)));
    }
    const double t = info.OffsetToSeconds(position);

    // The panel turns the page once the time passes its visible part and moves the line.
    panel_->FollowPlayTime(t);

    const QString shown = FormatSeconds(t);
    ui_->play_time->setText(shown);
    ui_->position->setText(shown);
}

void CMainDlg::OnPlayFinished() {
    if (!playing()) return;  // stopped by the window before the end came
    // The slider and the texts keep the last position reached.
    StopPlaying();
}

}  // namespace vt::ui
