// Playback from the window: the play button, the position reports and the end, the loop mode,
// and moving the playback with a press on the ruler or the slider.
#include <QCoreApplication>
#include <QIcon>
#include <QLabel>
#include <QSlider>

#include <cmath>

#include "ui/window/MainDlg.h"
#include "ui/track/SeekClicks.h"
#include "ui/look/Texts.h"
#include "ui/track/TrackTime.h"
#include "ui/window/WindowEvents.h"
#include "ui_MainDlg.h"

namespace vt::ui {

namespace {
void ShowPlayButton(QAbstractButton* button, bool playing) {
    button->setIcon(QIcon(playing ? QStringLiteral(":/images/stop.svg") : QStringLiteral(":/images/play.svg")));
    button->setToolTip(WithKey(text::T(playing ? text::kTipStop : text::kTipPlay), *FindCommand("play")));
}
}  // namespace

void PlaybackPoster::OnPlayPosition(const SampleSpan&, std::int64_t, std::int64_t heardOffset) {
    QCoreApplication::postEvent(window_, new PlayPositionEvent(heardOffset));
}

void PlaybackPoster::OnPlayFinished() { QCoreApplication::postEvent(window_, new PlayFinishedEvent); }

void CMainDlg::OnPlay() {
    if (playing()) {
        StopPlaying();
        return;
    }
    const Selection selection = panel_->GetSelectionTimes();
    if (Status status = session_.Play(selection.start, selection.end, &playbackPoster_, loopOn_); !status) {
        if (status.kind() != ErrorKind::Busy) ShowNotice(text::kPlayFailed);
        return;
    }
    lastHeardOffset_ = -1;
    ShowPlayButton(ui_->btn_play, true);
    HoldCommands(kHeldByPlayback, true);
    // A press on the slider moves the playback.
    ui_->play_slider->setEnabled(true);
}

void CMainDlg::StopPlaying() {
    const Status status = session_.StopPlayback();
    ShowPlayButton(ui_->btn_play, false);
    HoldCommands(kHeldByPlayback, false);
    ui_->play_slider->setEnabled(false);
    // A read failure cut the playback short.
    if (!status && !closing_) ShowNotice(text::kPlayFailed);
}

void CMainDlg::OnPlayPosition(std::int64_t heardOffset) {
    if (!playing()) return;  // a report that was under way when playback stopped
    const AudioInfo& info = session_.info();
    if (info.sampleRate <= 0 || info.channels <= 0) return;
    const std::int64_t total = session_.GetCurrentSamples();
    if (total > 0) {
        ui_->play_slider->setValue(
            static_cast<int>(std::ceil(static_cast<double>(heardOffset) / static_cast<double>(total) * 100.0)));
    }
    const double t = info.OffsetToSeconds(heardOffset);

    // A loop's seam or a seek moved the sound back, or far ahead: the line is brought into view.
    const std::int64_t twoSeconds = 2 * static_cast<std::int64_t>(info.sampleRate) * info.channels;
    if (lastHeardOffset_ >= 0 && (heardOffset < lastHeardOffset_ || heardOffset > lastHeardOffset_ + twoSeconds)) {
        panel_->RevealTime(t);
    }
    lastHeardOffset_ = heardOffset;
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

void CMainDlg::OnLoop() {
    loopOn_ = !loopOn_;
    // A key press toggles the button as its click does.
    ui_->btn_loop->setChecked(loopOn_);
    if (playing()) session_.SetPlaybackLoop(loopOn_);
}

bool CMainDlg::SeekPlaybackTo(double seconds) {
    if (!IsPlaybackActive()) return false;
    return session_.SeekPlayback(seconds).ok();
}

void CMainDlg::InstallSeekClicks() {
    QWidget* ruler = control("timeruler");
    SeekClicks::Install(
        ruler, [this, ruler](QPoint at) { return panel_->SecondsAtWindowPos(ruler->mapTo(this, at)); },
        [this](double seconds) { return SeekPlaybackTo(seconds); });
    QSlider* slider = ui_->play_slider;
    SeekClicks::Install(
        slider,
        [this, slider](QPoint at) { return SeekClicks::SliderFractionAt(*slider, at.x()) * session_.GetCurrentDuration(); },
        [this](double seconds) { return SeekPlaybackTo(seconds); });
}

}  // namespace vt::ui
