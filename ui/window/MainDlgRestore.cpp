// The offer at start-up to restore a session that did not end normally, and the restored
// session shown.

#include "base/FileHelpers.h"
#include "ui/window/WindowStateRecorder.h"
#include "ui/window/MainDlg.h"
#include "ui/look/Texts.h"
#include "ui_MainDlg.h"

namespace vt::ui {

bool CMainDlg::OfferRestore() {
    if (const std::optional<JournalRecord> found = FindRestorableSession(session_.workFolder())) {
        TipText offer = Question(text::kRestoreOffer);
        offer.ok = text::T(text::kRestore);
        offer.cancel = text::T(text::kDiscard);
        if (dialogs_.RunTip(this, offer) == kTipOk) {
            if (session_.Restore(*found)) {
                ShowRestoredSession();
                return true;
            }
            ShowNotice(text::kRestoreFailed);
        }
    }
    // Declined, or nothing whole to restore: the folder is emptied as at every start.
    session_.DeleteWorkingFiles();
    return false;
}

void CMainDlg::ShowRestoredSession() {
    const AudioInfo& info = session_.info();
    stateRecorder_->SetSourceFolder(QString::fromStdString(info.folder.string()));
    ui_->file_name->setText(QString::fromStdString(NameUpToFirstDot(info.fileName)));
    panel_.OnSessionRestored(session_.GetCurrentDuration());
    // The first Space waits neither for PortAudio's start nor for the stream's open.
    session_.playback().WarmUp(session_.info().sampleRate, session_.info().channels);
    HoldCommands(kHeldWithoutFile, false);
    ui_->tab_main->setCurrentIndex(1);
    stateRecorder_->Apply(session_.windowState());
    // The journal's own selection: the one the last edit left, even when the window's state
    // was not handed over after it (a journal of the earlier format has none).
    if (!(session_.selection() == Selection{})) panel_.model().ShowSelection(session_.selection());
    panel_.InvalidatePanel();
}

}  // namespace vt::ui
