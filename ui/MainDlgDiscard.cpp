// Asking before work is thrown away: closing the window, clearing the audio or opening another
// file while edits were not exported since the last one, and closing during an export.
#include <QCloseEvent>

#include "ui/MainDlg.h"
#include "ui/Texts.h"

namespace vt::ui {

bool CMainDlg::HasUnexportedEdits() const {
    // The imported source needs no export; any other version does until it is exported.
    if (!session_.hasFile()) return false;
    return session_.historyIndex() != exportedIndex_;
}

void CMainDlg::NoteNewVersion() {
    // A new version replaces every version after the one it was made from, the exported one
    // among them when it was later in the history.
    if (exportedIndex_ >= session_.historyIndex()) exportedIndex_ = -1;
}

bool CMainDlg::ConfirmDiscard(const char* question) {
    if (!HasUnexportedEdits()) return true;
    return dialogs_.RunTip(this, Question(question)) == kTipOk;
}

bool CMainDlg::ConfirmClose() {
    if (session_.activity() == Activity::Exporting) {
        return dialogs_.RunTip(this, Question(text::kCloseDuringExport)) == kTipOk;
    }
    return ConfirmDiscard(text::kDiscardEditsOnClose);
}

void CMainDlg::OnCloseCommand() {
    if (ConfirmClose()) OnClose();
}

void CMainDlg::OnClearCommand() {
    if (!ConfirmDiscard(text::kDiscardEditsOnClear)) return;
    // The question was modal: what it waited for may have started meanwhile.
    if (session_.IsBusy()) return;
    OnClear();
}

void CMainDlg::closeEvent(QCloseEvent* event) {
    if (!closing_) {
        if (!ConfirmClose()) {
            event->ignore();
            return;
        }
        OnClose();
    }
    event->accept();
}

}  // namespace vt::ui
