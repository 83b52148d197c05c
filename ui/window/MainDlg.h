#pragma once
// The editor's main window: the drop page and the editor page, its commands (declared once
// in Commands.cpp) run against the session, and the enabled state of their buttons. The
// waveform panel (TrackView) shows the audio and owns the view model; the play controls
// (PlayControls) show the playback's reports; the progress window (JobProgress) shows the
// running job's. Every long job (import, insertion of a file, each edit, export) runs through
// the session controller, which relays its progress and hands its outcome back here.
//
// Threads: everything here runs on the UI thread.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "engine/AudioManage.h"
#include "engine/EditResult.h"
#include "ui/dialogs/UserDialogs.h"
#include "ui/track/TrackView.h"
#include "ui/window/Commands.h"
#include "ui/window/DropTarget.h"
#include "ui/window/RecentFiles.h"
#include "ui/window/SessionController.h"

namespace Ui {
class MainDlg;
}

namespace vt::ui {

class ExportChoice;
class JobProgress;
class PlayControls;
class SProgressDlg;
class WindowStateRecorder;

class CMainDlg : public QWidget, public IFileDropHandler, public IJournalListener {
    Q_OBJECT
public:
    enum class Route { NotHandled, Ran, Refused };

    // `session` works in its own folder (the editor's temp folder); `dialogs` runs every
    // modal dialog.
    CMainDlg(AudioManage& session, IUserDialogs& dialogs, QWidget* parent = nullptr);
    ~CMainDlg() override;

    // The command `id` of the table (Commands.h), as its button or key runs it: unless its
    // guards refuse it.
    Route OnCommand(std::string_view id);

    // Files dropped anywhere on the window; only the last one is used, as another file.
    void OnFilesDropped(const QStringList& paths) override;
    // A file given on the command line, to this start or a later one: refused while a job
    // runs (an insertion among them), then opened as another file.
    Route OpenHandedFile(const QString& path);

    // At start-up, before anything in the working folder is removed: when it holds the journal
    // of a session that did not end normally, asks whether to restore it, then restores it
    // (history, waveform, names, output choice and selection) or empties the folder. True
    // when a session was restored.
    bool OfferRestore();

    // Turns the CommandHold bits `holds` on or off and shows each command's button on or off
    // by the holds now on; the editor page's two button groups go off while an insertion or
    // playback holds them.
    void HoldCommands(unsigned holds, bool on);

    // Stops playback and every job, waits for their threads, empties the working folder and
    // closes the window, without asking.
    void OnClose();
    // The question before closing: during an export, or with edits not exported since the
    // last one; true when the window may close.
    bool ConfirmClose();
    // The current version is neither the source nor the one last exported.
    bool HasUnexportedEdits() const;
    // The end asked for by a signal (SIGTERM, SIGINT, SIGHUP): a close without the question
    // that keeps the working files and their journal when there are unexported edits.
    void EndBySignal();

    // Waits for the running job and handles its outcome and what it posted (tests, shutdown);
    // never inside a command.
    void WaitForJobs();
    // Keeps the list of the files opened last in `file` (in the user folder), read from it
    // now; without a call the list lives in memory only.
    void KeepRecentFilesIn(const std::filesystem::path& file) { recent_ = RecentFiles(file); }
    const RecentFiles& recentFiles() const { return recent_; }
    // Starts and hears every long job of this window.
    SessionController& controller() { return controller_; }

    // The progress window of the running job.
    JobProgress& jobProgress() const { return *jobProgress_; }
    const SProgressDlg* progressDialog() const;
    // The waveform panel of the layout and its view model.
    TrackView& panel() { return panel_; }
    QWidget* control(const char* name) const;
    // The button of the command `id`, or null for a command with keys only.
    QWidget* commandButton(std::string_view id) const;
    bool IsPlaybackActive() const;
    bool closed() const { return closing_; }
    // From the play button until the window has stopped playback or handled its end (the
    // session is Idle as soon as the stream ends, before the window hears of it).
    bool playing() const { return session_.playback().HasPlayback(); }
    // The folder of the file last opened or dropped, where "export beside the source" writes.
    const QString& sourceFolder() const;
    // The format and quality the boxes beside the export button show: what "export" exports.
    ExportFormat exportFormat() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The table names the handlers below.
    friend std::span<const Command> Commands();

    void InitDialog();
    // Gives the commands' buttons their labels and tips (with the key) and runs each command
    // when its button is clicked.
    void InstallCommandButtons();
    // True when the session is in one of the CommandGuard states `guards`.
    bool Refuses(unsigned guards) const;

    // Commands.
    void OnMinimize();
    void OnMaximize();
    void OnRestore();
    void OnInsertAudio();
    void OnInsertSilence(double seconds);
    void OnZoomIn();
    void OnZoomOut();
    void OnZoomToFit();
    void OnZoomToSelection();
    void OnCopy();
    void OnCut();
    void OnPaste();
    void OnFadeIn();
    void OnFadeOut();
    void OnRemoveSilence();
    // Runs `edit` on the track's selection as a job; its outcome shows when it ends.
    void OnEdit(SessionController::EditCommand edit);
    void OnEditDone(EditEnd& done);
    void OnUndo();
    void OnRedo();
    void OnPlay();
    void OnExport();
    void OnChooseOutputFolder();
    void OnWechat();
    void OnQQ();
    void OnWeb();
    void OnMenu();
    void OnOpenFile();
    void OnClear();
    void OnReturnToSource();
    void OnSelectAll();
    void OnMenuCommand(int id);
    void OnDelete();
    // Stops playback and every job and waits for their threads: the first half of a close.
    void StopForClosing();
    // The close and clear buttons: they ask first (MainDlgDiscard.cpp).
    void OnCloseCommand();
    void OnClearCommand();
    // True when nothing unexported would be lost, or the user agreed to lose it.
    bool ConfirmDiscard(const char* question);
    // The journal could not be written: told once, after the command that wrote it.
    void OnJournalNotWritten(const Status& why) override;

    // Keys (MainDlgKeys.cpp): each runs its command like a press of the button it follows.
    void InstallKeys();
    Route OnKey(const Command& command);
    void OnCursorToStart();
    void OnCursorToEnd();
    void OnStopKey();
    // The arrows: a step of the cursor or of the selection's moving edge.
    template <int direction, bool bySecond, bool extend>
    void OnStepKey() {
        panel_.StepSelection(direction, bySecond, extend);
    }

    // Import (open-file command, drop and handed file).
    // Asks before closing an open file; false when it stays open.
    bool CloseForAnotherFile();
    // Opens `path` in place of what is open, in this order: refused while anything holds the
    // session; its type and its audio are checked (a notice when refused, nothing closed);
    // then the question when a file is open, the close and the import. True when the import
    // started.
    bool OpenAnotherFile(const QString& path);
    void StartImport(const QString& path);
    void SetSourceNames(const QString& path);
    void OnImportDone(ImportEnd& done);
    // A notice; the progress of a job that ends with it goes first.
    void ShowNotice(const char* utf8Text);
    // The notice for a file that could not be read in (import or insertion): its decoding, or
    // the writing of what it decoded, failed.
    static const char* DecodeFailureText(const Status& status);

    // Insert-file chain: the dialog chose `file`; decoded and spliced as one job.
    void OnInsertStart(const QString& file);
    void OnInsertDone(InsertEnd& done);
    void RestoreControlsAfterInsert();

    // Export.
    void StartExport();
    void OnExportDone(ExportEnd& done);
    // The notice naming the written file, with a button that opens its folder.
    void ShowExportedFile(const QString& path);

    // Playback (MainDlgPlay.cpp; PlayControls shows its position).
    void StopPlaying();
    // The loop button and its key.
    void OnLoop();


    // The window's state handed to the journal where it changes (WindowStateRecorder).
    void RecordWindowState();
    // The restored session shown, its window state put back (MainDlgRestore.cpp).
    void ShowRestoredSession();

    // Shows the selection an edit prescribes, or its failure; a refusal shows nothing.
    void ApplyEditResult(const EditResult& result, Selection before);

    // Set once the layout exists: window-state changes before that have no buttons to swap.
    bool m_bLayoutReady = false;

    std::unique_ptr<Ui::MainDlg> ui_;
    std::unique_ptr<ExportChoice> exportChoice_;
    std::unique_ptr<WindowStateRecorder> stateRecorder_;
    AudioManage& session_;
    IUserDialogs& dialogs_;
    TrackView panel_;
    std::unique_ptr<PlayControls> playControls_;
    JobProgress* jobProgress_ = nullptr;
    QPointer<QWidget> overlay_;

    // The files opened last, for the caption menu; the file being imported joins them once
    // it has opened.
    RecentFiles recent_;
    QString importing_;

    // Every long job, one at a time.
    SessionController controller_;
    bool closing_ = false;
    // The CommandHold bits on: at the start no file is open.
    unsigned commandHolds_ = kHeldWithoutFile;
};

}  // namespace vt::ui
