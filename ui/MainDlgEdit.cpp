// The edit commands: each runs on the session with the track's selection and shows the
// selection the edit prescribes, or its failure.
#include "engine/ClipboardEdits.h"
#include "engine/Effects.h"
#include "ui/MainDlg.h"
#include "ui/Texts.h"
#include "ui/TrackTime.h"
#include "ui_MainDlg.h"

namespace vt::ui {

void CMainDlg::OnCopy() { OnEdit(&vt::OnCopy); }
void CMainDlg::OnCut() { OnEdit(&vt::OnCut); }
void CMainDlg::OnPaste() { OnEdit(&vt::OnPaste); }
void CMainDlg::OnDelete() { OnEdit(&vt::OnDelete); }
void CMainDlg::OnFadeIn() { OnEdit(&vt::OnFadeIn); }
void CMainDlg::OnFadeOut() { OnEdit(&vt::OnFadeOut); }
void CMainDlg::OnRemoveSilence() { OnEdit(&vt::RemoveSilence); }

void CMainDlg::OnEdit(EditResult (*edit)(AudioManage&, Selection, const EditJob&)) {
    const Selection before = panel_->GetSelectionTimes();
    ApplyEditResult(edit(session_, before, {}), before);
}

void CMainDlg::ApplyEditResult(const EditResult& result, Selection before) {
    if (result.status.kind() == ErrorKind::Busy) return;
    if (!result.status) {
        // The engine left the audio and the history as they were.
        ShowNotice(text::kEditFailed);
        return;
    }
    if (!(result.selection == before)) panel_->ShowSelection(result.selection);
    ClampToAudioLength();
    panel_->Refresh();
    RecordWindowState();
}

void CMainDlg::ClampToAudioLength() {
    if (!session_.hasFile()) return;
    const double end = session_.GetCurrentDuration();
    if (!panel_->ClampToLength(end)) return;
    // The play texts and the slider showed a time past the new end.
    const QString shown = FormatSeconds(end);
    ui_->play_time->setText(shown);
    ui_->position->setText(shown);
    ui_->play_slider->setValue(ui_->play_slider->maximum());
}

void CMainDlg::OnInsertSilence(double seconds) {
    const Selection before = panel_->GetSelectionTimes();
    ApplyEditResult(vt::InsertSilence(session_, before, seconds), before);
}

void CMainDlg::OnSelectAll() {
    // The engine's exact times: a band of whole pixels would leave the tail out.
    panel_->ShowSelection(vt::OnSelectAll(session_));
}

}  // namespace vt::ui
