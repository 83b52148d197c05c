// Export and the insert-file chain: jobs of the session controller, whose ends show here.
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QUrl>

#include <ctime>
#include <memory>
#include <optional>

#include "engine/ClipboardEdits.h"
#include "ui/window/ExportChoice.h"
#include "ui/window/MainDlg.h"
#include "ui/window/JobProgress.h"
#include "ui/window/WindowStateRecorder.h"
#include "ui/look/Texts.h"
#include "ui_MainDlg.h"

namespace vt::ui {

void CMainDlg::OnExport() { StartExport(); }

ExportFormat CMainDlg::exportFormat() const { return exportChoice_->current(); }

void CMainDlg::StartExport() {
    const bool toSourceFolder = ui_->radio_dir->isChecked();
    const QString folder = toSourceFolder ? stateRecorder_->sourceFolder() : ui_->txt_outpath->text();
    if (!toSourceFolder && (folder.isEmpty() || !QFileInfo(folder).isDir())) {
        ShowNotice(text::kInvalidFolder);
        return;
    }
    const ExportRequest request = session_.BuildExportRequest(
        folder.toStdString(), ui_->file_name->text().toStdString(), std::time(nullptr), exportFormat());
    // The lease is taken before the thread exists, so that no second export can start; given
    // back once the window has handled the end.
    (void)controller_.StartExport(request, [this](ExportEnd& done) { OnExportDone(done); });
}

void CMainDlg::OnExportDone(ExportEnd& done) {
    done.lease.Release();
    if (closing_ || done.status.kind() == ErrorKind::Cancelled) return;
    if (done.status) {
        session_.UpdateJournal();  // the journal records the export
        jobProgress_->Hide();
        ShowExportedFile(QString::fromStdString(done.written.string()));
        return;
    }
    ShowNotice(done.status.kind() == ErrorKind::NoAudio ? text::kNothingToExport : text::kExportFailed);
}

void CMainDlg::ShowExportedFile(const QString& path) {
    const TipText notice{text::T(text::kExportDone), path, {}, {}, text::T(text::kOpenFolder), text::T(text::kClose),
                         text::T(text::kTitleTip)};
    if (dialogs_.RunTip(this, notice) != kTipOk) return;
    const QString folder = QFileInfo(path).absolutePath();
    // Without a program for folders the path lets the user go on, as with the chat link.
    if (!dialogs_.OpenUrl(QUrl::fromLocalFile(folder))) {
        dialogs_.RunTip(this, {text::T(text::kOpenFolderFailed) + folder, {}, {}, {}, text::T(text::kOk), {},
                               text::T(text::kTitleTip)});
    }
}

void CMainDlg::OnInsertStart(const QString& file) {
    if (closing_ || file.isEmpty()) return;
    // The session is Inserting from here until the splice has been shown: a handed file, an
    // export or an edit is refused meanwhile. Refused when something took the session since
    // the dialog closed: the insertion does not happen.
    const Status started = controller_.StartInsertFile(file.toStdString(), panel_.model().selection(),
                                                       [this](InsertEnd& done) { OnInsertDone(done); });
    if (!started) return;
    HoldCommands(kHeldByInsertion, true);
}

void CMainDlg::RestoreControlsAfterInsert() {
    HoldCommands(kHeldByInsertion, false);
}

void CMainDlg::OnInsertDone(InsertEnd& done) {
    if (closing_) return;
    RestoreControlsAfterInsert();
    if (done.spliced) {
        ApplyEditResult(*done.spliced, done.at);
    } else if (done.prepared.kind() != ErrorKind::Cancelled) {
        // A failed decode or conversion leaves no insert file: nothing was spliced.
        ShowNotice(DecodeFailureText(done.prepared));
    }
}

}  // namespace vt::ui
