// Asking before work is thrown away: closing the window, clearing the audio or opening another
// file while edits were not exported since the last one, and closing during an export.
#include <QCloseEvent>
#include <QMetaObject>

#include "ui/window/MainDlg.h"
#include "ui/look/Texts.h"

namespace vt::ui {

bool CMainDlg::HasUnexportedEdits() const { return session_.HasUnexportedEdits(); }

void CMainDlg::OnJournalNotWritten(const Status&) {
    // Queued: the command that wrote the journal finishes before the notice shows.
    QMetaObject::invokeMethod(this, [this] { if (!closing_) ShowNotice(text::kJournalNotWritten); }, Qt::QueuedConnection);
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
