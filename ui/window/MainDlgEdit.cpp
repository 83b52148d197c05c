// The edit commands: each runs as a job of the session controller with the track's
// selection and, once it has ended, shows the selection the edit prescribes, or its failure.
#include "engine/ClipboardEdits.h"
#include "engine/Effects.h"
#include "ui/window/MainDlg.h"
#include "ui/window/PlayControls.h"
#include "ui/look/Texts.h"
#include "ui_MainDlg.h"

namespace vt::ui {

void CMainDlg::OnCopy() { OnEdit(&vt::OnCopy); }
void CMainDlg::OnCut() { OnEdit(&vt::OnCut); }
void CMainDlg::OnPaste() { OnEdit(&vt::OnPaste); }
void CMainDlg::OnDelete() { OnEdit(&vt::OnDelete); }
void CMainDlg::OnFadeIn() { OnEdit(&vt::OnFadeIn); }
void CMainDlg::OnFadeOut() { OnEdit(&vt::OnFadeOut); }
void CMainDlg::OnRemoveSilence() { OnEdit(&vt::RemoveSilence); }

void CMainDlg::OnEdit(SessionController::EditCommand edit) {
    // Refused (Busy) while anything holds the session: nothing shows, as for a refused edit.
    (void)controller_.StartEdit(std::move(edit), panel_.model().selection(), [this](EditEnd& done) { OnEditDone(done); });
}

void CMainDlg::OnEditDone(EditEnd& done) {
    if (closing_) return;
    ApplyEditResult(done.result, done.before);
}

void CMainDlg::ApplyEditResult(const EditResult& result, Selection before) {
    // A refused or cancelled edit changed nothing and says nothing.
    if (result.status.kind() == ErrorKind::Busy || result.status.kind() == ErrorKind::Cancelled) return;
    if (!result.status) {
        // The engine left the audio and the history as they were.
        ShowNotice(text::kEditFailed);
        return;
    }
    if (!(result.selection == before)) panel_.model().ShowSelection(result.selection);
    playControls_->ClampToAudioLength();
    panel_.InvalidatePanel();
    RecordWindowState();
}

void CMainDlg::OnInsertSilence(double seconds) {
    OnEdit([seconds](AudioManage& session, Selection selection, const EditJob& job) {
        return vt::InsertSilence(session, selection, seconds, job);
    });
}

void CMainDlg::OnSelectAll() {
    // The engine's exact times: a band of whole pixels would leave the tail out.
    panel_.model().ShowSelection(vt::OnSelectAll(session_));
}

}  // namespace vt::ui
