// Export and the insert-file chain: jobs on worker threads that post their end.
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <ctime>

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
    const ExportJob job =
        PrepareExport(session_, folder.toStdString(), ui_->file_name->text().toStdString(), std::time(nullptr));
    // Raised here, before the thread exists, so that no second export can start.
    m_bExporting = true;
    lastPostedPercent_.store(-1);
    session_.codec().running.store(true);
    if (exportThread_.joinable()) exportThread_.join();
    exportThread_ = std::thread([this, job] {
        Status status = RunExport(session_, job);
        QCoreApplication::postEvent(this, new ExportDoneEvent(std::move(status)));
    });
}

void CMainDlg::OnExportDone(const ExportDoneEvent& done) {
    if (exportThread_.joinable()) exportThread_.join();
    m_bExporting = false;
    if (closing_ || done.status || done.status.kind() == ErrorKind::Cancelled) return;
    if (m_pProgressDlg) m_pProgressDlg->hide();
    lastPostedPercent_.store(-1);
    ShowNotice(text::kExportFailed);
}

void CMainDlg::OnInsertStart() {
    if (closing_ || m_strInsertFile.isEmpty()) return;
    SetEnabled("btn_addFile", false);
    SetEnabled("btn_play", false);
    EnableEditControls(false);
    LockFileButtons(true);
    lastPostedPercent_.store(-1);
    insertRunning_.store(true);
    if (insertThread_.joinable()) insertThread_.join();
    insertThread_ = std::thread([this, file = m_strInsertFile.toStdString()] {
        Status status = PrepareInsertFile(session_, file, insertRunning_, this);
        QCoreApplication::postEvent(this, new InsertDoneEvent(std::move(status)));
    });
}

void CMainDlg::OnInsertDone(const InsertDoneEvent& done) {
    if (insertThread_.joinable()) insertThread_.join();
    if (closing_) return;
    SetEnabled("btn_addFile", true);
    SetEnabled("btn_play", true);
    EnableEditControls(true);
    LockFileButtons(false);
    EditResult result{done.status, -1.0};
    if (done.status) result = SpliceInsertFile(session_, panel_->GetSelectionTimes());
    ProgressEvent finished(100);
    QCoreApplication::sendEvent(this, &finished);
    ApplyEditResult(result);
}

}  // namespace vt::ui
