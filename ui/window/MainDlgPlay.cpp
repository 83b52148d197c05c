// Playback from the window: the play button, its end and the loop mode; the play controls
// show where it is.
#include <QIcon>

#include "ui/look/Texts.h"
#include "ui/window/MainDlg.h"
#include "ui/window/PlayControls.h"
#include "ui_MainDlg.h"

namespace vt::ui {

namespace {
void ShowPlayButton(QAbstractButton* button, bool playing) {
    button->setIcon(QIcon(playing ? QStringLiteral(":/images/stop.svg") : QStringLiteral(":/images/play.svg")));
    button->setToolTip(WithKey(text::T(playing ? text::kTipStop : text::kTipPlay), *FindCommand("play")));
}
}  // namespace

void CMainDlg::OnPlay() {
    if (playing()) {
        StopPlaying();
        return;
    }
    const Selection selection = panel_.model().selection();
    if (Status status = session_.Play(selection.start, selection.end, &playControls_->listener(), playControls_->loop());
        !status) {
        if (status.kind() != ErrorKind::Busy) ShowNotice(text::kPlayFailed);
        return;
    }
    ShowPlayButton(ui_->btn_play, true);
    HoldCommands(kHeldByPlayback, true);
    playControls_->OnStarted();
}

void CMainDlg::StopPlaying() {
    const Status status = session_.StopPlayback();
    ShowPlayButton(ui_->btn_play, false);
    HoldCommands(kHeldByPlayback, false);
    playControls_->OnStopped();
    // A read failure cut the playback short.
    if (!status && !closing_) ShowNotice(text::kPlayFailed);
}

void CMainDlg::OnLoop() { playControls_->ToggleLoop(); }

}  // namespace vt::ui
