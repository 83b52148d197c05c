// Playback from the window: the play button, the position reports and the end.
#include <QCoreApplication>
#include <QIcon>
#include <QLabel>
#include <QSlider>

#include <cmath>

#include "ui/MainDlg.h"
#include "ui/Texts.h"
#include "ui/TimeText.h"
#include "ui/WindowEvents.h"
#include "ui_MainDlg.h"

namespace vt::ui {

namespace {
void ShowPlayButton(QAbstractButton* button, bool playing) {
    button->setIcon(QIcon(playing ? QStringLiteral(":/images/stop.svg") : QStringLiteral(":/images/play.svg")));
    button->setToolTip(text::T(playing ? text::kTipStop : text::kTipPlay));
}
}  // namespace

void CMainDlg::OnPlayedSamples(std::int64_t delivered) {
    QCoreApplication::postEvent(this, new PlayPositionEvent(delivered));
}

void CMainDlg::OnPlaybackEnded() { QCoreApplication::postEvent(this, new PlayFinishedEvent); }

void CMainDlg::OnPlay() {
    if (m_bPlaying) {
        StopPlaying();
        return;
    }
    m_nPlayTicks = 0;
    const SelectionTimes selection = panel_->GetSelectionTimes();
    SampleSpan span = session_.GetEditRange(selection.start, selection.end);
    if (span.empty()) span.end = session_.GetCurrentSamples();  // a cursor plays to the end
    playStart_ = span.start;
    if (Status status = StartPlayback(session_, span, this); !status) {
        ShowNotice(text::kPlayFailed);
        return;
    }
    m_bPlaying = true;
    ShowPlayButton(ui_->btn_play, true);
    EnableEditControls(false);
}

void CMainDlg::StopPlaying() {
    m_nPlayTicks = 0;
    StopPlayback(session_);
    m_bPlaying = false;
    ShowPlayButton(ui_->btn_play, false);
    EnableEditControls(true);
}

void CMainDlg::OnPlayPosition(std::int64_t delivered) {
    if (!m_bPlaying) return;  // a report that was under way when playback stopped
    ++m_nPlayTicks;
    const AudioInfo& info = session_.info();
    if (info.sampleRate <= 0 || info.channels <= 0) return;
    const std::int64_t total = session_.GetCurrentSamples();
    const std::int64_t position = playStart_ + delivered;
    if (total > 0) {
        ui_->play_slider->setValue(
            static_cast<int>(std::ceil(static_cast<double>(position) / static_cast<double>(total) * 100.0)));
    }
    const double t = static_cast<double>(position) / info.sampleRate / info.channels;

    // Follow the play line: a page to the right once it passes the visible part.
    const int visible = static_cast<int>(panel_->TrackRect().height() / 242.0 * 810.0);
    const double visibleEnd =
        static_cast<double>(visible + panel_->ScrollOriginX()) / panel_->PixelsPerUnit() * panel_->SecondsPerUnit();
    if (t >= visibleEnd) panel_->ScrollPageRight();

    const int secondsPerUnit = panel_->SecondsPerUnit();
    const int pixelsPerUnit = panel_->PixelsPerUnit();
    const double units = std::floor(t / secondsPerUnit);
    const auto x = static_cast<int>(units * pixelsPerUnit +
                                    pixelsPerUnit * (t - secondsPerUnit * units) / secondsPerUnit -
                                    panel_->ScrollOriginX());
    panel_->SetPlayLine(x);

    const QString shown = FormatTime(t);
    ui_->play_time->setText(shown);
    ui_->position->setText(shown);
}

void CMainDlg::OnPlayFinished() {
    if (!m_bPlaying) return;
    // The slider and the texts keep the last position reached.
    StopPlaying();
}

}  // namespace vt::ui
