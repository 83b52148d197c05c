// Playback from the window: the play button, the position reports and the end, the loop mode,
// and moving the playback with a press on the ruler or the slider.
#include <QCoreApplication>
#include <QIcon>
#include <QLabel>
#include <QSlider>

#include <cmath>

#include "ui/window/KeyBindings.h"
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
    button->setToolTip(WithKey(text::T(playing ? text::kTipStop : text::kTipPlay), "btn_play"));
}
}  // namespace

void PlaybackPoster::OnPlayPosition(const FrameSpan&, std::int64_t, std::int64_t heardFrame) {
    QCoreApplication::postEvent(window_, new PlayPositionEvent(heardFrame));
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
    lastHeardFrame_ = -1;
    ShowPlayButton(ui_->btn_play, true);
    EnableEditControls(false);
    // A press on the slider moves the playback.
    ui_->play_slider->setEnabled(true);
}

void CMainDlg::StopPlaying() {
    const Status status = session_.StopPlayback();
    ShowPlayButton(ui_->btn_play, false);
    EnableEditControls(true);
    ui_->play_slider->setEnabled(false);
    // A read failure cut the playback short.
    if (!status && !closing_) ShowNotice(text::kPlayFailed);
}

void CMainDlg::OnPlayPosition(std::int64_t heardFrame) {
    if (!playing()) return;  // a report that was under way when playback stopped
    const AudioInfo& info = session_.info();
    if (info.sampleRate <= 0 || info.channels <= 0) return;
    const std::int64_t totalFrames = session_.GetCurrentFrames();
    if (totalFrames > 0) {
        ui_->play_slider->setValue(
            static_cast<int>(std::ceil(static_cast<double>(heardFrame) / static_cast<double>(totalFrames) * 100.0)));
    }
    const double t = info.FramesToSeconds(heardFrame);

    // A loop's seam or a seek moved the sound back, or far ahead: the line is brought into view.
    const std::int64_t twoSecondsOfFrames = 2 * static_cast<std::int64_t>(info.sampleRate);
    if (lastHeardFrame_ >= 0 && (heardFrame < lastHeardFrame_ || heardFrame > lastHeardFrame_ + twoSecondsOfFrames)) {
        panel_->RevealTime(t);
    }
    lastHeardFrame_ = heardFrame;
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
