// Opening a file: the open-file command, dropped files and the end of the import job.
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>

#include "base/FileHelpers.h"
#include "base/RegularFile.h"
#include "codec/FileTypes.h"
#include "engine/AudioCodec.h"
#include "ui/window/MainDlg.h"
#include "ui/window/JobProgress.h"
#include "ui/window/WindowStateRecorder.h"
#include "ui/look/Texts.h"
#include "ui_MainDlg.h"

namespace vt::ui {

void CMainDlg::ShowNotice(const char* utf8Text) {
    jobProgress_->Hide();
    dialogs_.RunTip(this, Notice(utf8Text));
}

const char* CMainDlg::DecodeFailureText(const Status& status) {
    switch (status.kind()) {
        case ErrorKind::TooManyChannels:
            return text::kTooManyChannels;
        case ErrorKind::UnsupportedRate:
            return text::kUnsupportedRate;
        case ErrorKind::WriteFailed:
            return text::kImportWriteFailed;
        case ErrorKind::SourceChanged:
            return text::kSourceChanged;
        default:
            return text::kImportFailed;
    }
}

bool CMainDlg::CloseForAnotherFile() {
    if (!session_.hasFile()) return true;
    const char* question = HasUnexportedEdits() ? text::kDiscardEditsOnOpen : text::kCloseAndOpen;
    if (dialogs_.RunTip(this, Question(question)) != kTipOk) return false;
    // The question was modal: what it waited for may have started meanwhile.
    if (session_.IsBusy()) return false;
    OnClear();
    return true;
}

bool CMainDlg::OpenAnotherFile(const QString& path) {
    if (closing_ || session_.IsBusy() || IsPlaybackActive()) return false;
    // With nothing open the names belong to the file even when it is refused below; an open
    // file keeps its own until the new one replaces it.
    if (!session_.hasFile()) SetSourceNames(path);
    // The open file is closed only for a file that will open: its type, then its audio.
    if (!IsSupportedFileType(path.toStdString())) {
        ShowNotice(text::kUnsupportedFile);
        return false;
    }
    // A FIFO, socket, device or folder is refused by what it is, without opening it: opening
    // a FIFO waits for a writer, and this runs on the UI thread.
    if (IsThereButNotRegular(path.toStdString())) {
        ShowNotice(text::kNotRegularFile);
        return false;
    }
    if (const Status opens = AudioCodec::CheckOpens(path.toStdString()); !opens) {
        ShowNotice(DecodeFailureText(opens));
        return false;
    }
    if (!CloseForAnotherFile()) return false;
    SetSourceNames(path);
    StartImport(path);
    return true;
}

void CMainDlg::OnOpenFile() {
    const QString path = dialogs_.ChooseOpenFile(this);
    if (path.isEmpty()) return;
    (void)OpenAnotherFile(path);
}

void CMainDlg::OnFilesDropped(const QStringList& paths) {
    if (paths.isEmpty()) return;
    (void)OpenAnotherFile(paths.back());
}

void CMainDlg::SetSourceNames(const QString& path) {
    const QFileInfo file(path);
    stateRecorder_->SetSourceFolder(file.absolutePath());
    ui_->file_name->setText(QString::fromStdString(NameUpToFirstDot(file.fileName().toStdString())));
}

void CMainDlg::StartImport(const QString& path) {
    // The session is Importing from here until the outcome is handled. A refusal (Busy) can
    // only mean a job the window already shows is running; it goes on and this file is not
    // opened, as when its button is disabled.
    const Status started =
        controller_.StartImport(path.toStdString(), [this](ImportEnd& done) { OnImportDone(done); });
    if (started) importing_ = QFileInfo(path).absoluteFilePath();
}

void CMainDlg::OnImportDone(ImportEnd& done) {
    if (closing_) return;
    if (!done.status) {
        done.lease.Release();
        // Nothing was adopted: the history stays empty and the drop page stays. A cancelled
        // import says nothing.
        if (done.status.kind() != ErrorKind::Cancelled) ShowNotice(DecodeFailureText(done.status));
        return;
    }
    session_.AdoptImport(done.info);
    done.lease.Release();
    recent_.Add(importing_);
    // The first Space waits neither for PortAudio's start nor for the stream's open.
    session_.playback().WarmUp(session_.info().sampleRate, session_.info().channels);
    const AudioInfo& info = session_.info();
    const double duration = info.FramesToSeconds(info.frames);
    panel_.OnImportCompleted(duration);
    HoldCommands(kHeldWithoutFile, false);
    ui_->tab_main->setCurrentIndex(1);
    RecordWindowState();
}

}  // namespace vt::ui
