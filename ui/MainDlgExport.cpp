// Export and the insert-file chain: jobs on worker threads that post their end.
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
#include "ui/MainDlg.h"
#include "ui/ProgressDlg.h"
#include "ui/Texts.h"
#include "ui/WindowEvents.h"
#include "ui_MainDlg.h"

namespace vt::ui {

void CMainDlg::OnExport() { StartExport(); }

void CMainDlg::StartExport() {
    const bool toSourceFolder = ui_->radio_dir->isChecked();
    const QString folder = toSourceFolder ? m_strSourceFolder : ui_->txt_outpath->text();
    if (!toSourceFolder && (folder.isEmpty() || !QFileInfo(folder).isDir())) {
        ShowNotice(text::kInvalidFolder);
        return;
    }
    const ExportRequest request =
        session_.BuildExportRequest(folder.toStdString(), ui_->file_name->text().toStdString(), std::time(nullptr));
    // Taken here, before the thread exists, so that no second export can start; given back
    // once the window has handled the end.
    auto exporting = std::make_shared<ActivityLease>(session_.TakeActivity(Activity::Exporting));
    if (!*exporting) return;
    lastPostedPercent_.store(-1);
    jobs_.Start([this, request, exporting](std::stop_token stop) {
        std::filesystem::path written;
        Status status = session_.ExportToFile(*exporting, request, JobControl{std::move(stop), this}, &written);
        QCoreApplication::postEvent(this, new ExportDoneEvent(std::move(status), std::move(*exporting), std::move(written)));
    });
}

void CMainDlg::OnExportDone(ExportDoneEvent& done) {
    done.lease.Release();
    if (closing_ || done.status.kind() == ErrorKind::Cancelled) return;
    if (done.status) {
        session_.UpdateJournal();  // the journal records the export
        ShowExportedFile(QString::fromStdString(done.written.string()));
        return;
    }
    if (m_pProgressDlg) m_pProgressDlg->hide();
    lastPostedPercent_.store(-1);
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

void CMainDlg::OnInsertStart() {
    if (closing_ || m_strInsertFile.isEmpty()) return;
    SetEnabled("btn_addFile", false);
    SetEnabled("btn_play", false);
    EnableEditControls(false);
    LockFileButtons(true);
    lastPostedPercent_.store(-1);
    progressStaysUp_ = true;
    // The session is Inserting from here until the splice: a handed file, an export or an
    // edit is refused meanwhile.
    const Status started = StartInsertFile(jobs_, session_, m_strInsertFile.toStdString(), this,
                                           [this](InsertOutcome outcome) {
                                               QCoreApplication::postEvent(this, new InsertDoneEvent(std::move(outcome)));
                                           });
    if (!started) {
        // Something took the session since the dialog closed; the insertion does not happen.
        progressStaysUp_ = false;
        RestoreControlsAfterInsert();
    }
}

void CMainDlg::RestoreControlsAfterInsert() {
    SetEnabled("btn_addFile", true);
    SetEnabled("btn_play", true);
    EnableEditControls(true);
    LockFileButtons(false);
}

void CMainDlg::OnInsertDone(InsertDoneEvent& done) {
    const ActivityLease inserting = std::move(done.outcome.lease);
    if (closing_) return;
    RestoreControlsAfterInsert();
    // The splice runs here on the window's thread, under the insertion's lease: the progress
    // dialog stays up until it is done.
    const Status& prepared = done.outcome.status;
    const Selection before = panel_->GetSelectionTimes();
    std::optional<EditResult> spliced;
    if (prepared) spliced = InsertPreparedFile(session_, before, inserting);
    progressStaysUp_ = false;
    ProgressEvent finished(100);
    QCoreApplication::sendEvent(this, &finished);
    if (spliced) {
        ApplyEditResult(*spliced, before);
    } else if (prepared.kind() != ErrorKind::Cancelled) {
        // A failed decode or conversion leaves no insert file: nothing was spliced.
        ShowNotice(DecodeFailureText(prepared));
    }
}

}  // namespace vt::ui
