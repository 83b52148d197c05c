#pragma once
// The editor's main window: the drop page and the editor page, the routing of every button
// to the session, the enabled state of the buttons, and the mailbox through which the
// playback reports (posted events numbered as the UM_* messages). Every long job (import,
// insertion of a file, each edit, export) runs through the session controller, which hands
// its outcome back here.
//
// Threads: everything here runs on the UI thread except OnProgress/OnProgressEx and the
// playback reports, which only post events.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <memory>

#include "codec/ProgressHandler.h"
#include "engine/AudioManage.h"
#include "engine/EditResult.h"
#include "engine/PlaybackListener.h"
#include "ui/window/DropTarget.h"
#include "ui/window/SessionController.h"
#include "ui/window/TrackPanel.h"
#include "ui/dialogs/UserDialogs.h"

namespace Ui {
class MainDlg;
}

namespace vt::ui {

class ExportChoice;
class SProgressDlg;
struct KeyBinding;

// Hears the playback on its own thread and posts UM_PLAY_POSITION and UM_PLAY_FINISHED.
class PlaybackPoster : public IPlaybackListener {
public:
    explicit PlaybackPoster(QObject* window) : window_(window) {}
    void OnPlayPosition(const FrameSpan& range, std::int64_t playedFrames, std::int64_t heardFrame) override;
    void OnPlayFinished() override;

private:
    QObject* window_;
};

class CMainDlg : public QWidget, public IFileDropHandler, public IProgressHandler, public IJournalListener {
    Q_OBJECT
public:
    enum class Route { NotHandled, Ran, Refused };

    // `session` works in its own folder (the editor's temp folder); `dialogs` runs every
    // modal dialog; `panel` is the waveform panel (the layout's own when null).
    CMainDlg(AudioManage& session, IUserDialogs& dialogs, std::unique_ptr<ITrackPanel> panel = nullptr,
             QWidget* parent = nullptr);
    ~CMainDlg() override;

    // A press of the control named `name`: the first entry of the routing table with that
    // name runs unless its guard refuses.
    Route OnCommand(const QString& name);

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

    // Progress from any thread (the panel's first picture, tests): posts the percentage.
    void OnProgress(const std::string& sourcePath, std::int64_t done, std::int64_t total) override;
    void OnProgressEx(const std::string& sourcePath, std::int64_t done, std::int64_t total) override;

    // "btn_save" and "btn_clear" off (lock) or on.
    void LockFileButtons(bool lock);
    // "btn_clear", "btn_save", "btn_view" and "btn_effect" on or off.
    void EnableEditControls(bool on);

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
    // Starts and hears every long job of this window.
    SessionController& controller() { return controller_; }

    const SProgressDlg* progressDialog() const { return m_pProgressDlg; }
    QWidget* control(const char* name) const;
    bool IsPlaybackActive() const;
    bool closed() const { return closing_; }
    // From the play button until the window has stopped playback or handled its end (the
    // session is Idle as soon as the stream ends, before the window hears of it).
    bool playing() const { return session_.playback().HasPlayback(); }
    // The folder of the file last opened or dropped, where "export beside the source" writes.
    const QString& sourceFolder() const { return m_strSourceFolder; }
    // The format and quality the boxes beside the export button show: what "btn_save" exports.
    ExportFormat exportFormat() const;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The 10-pixel padding around the frame resizes the window.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    struct RouteEntry;
    static const RouteEntry kRoutes[];

    void InitDialog();
    void ConnectButtons();
    bool Refuses(unsigned guards) const;
    void SetEnabled(const char* name, bool on);
    void PostProgress(std::int64_t done, std::int64_t total);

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
    // After an edit or a move in the history: the play line, the selection and their texts
    // stay within the current version's length (MainDlgEdit.cpp).
    void ClampToAudioLength();
    // The journal could not be written: told once, after the command that wrote it.
    void OnJournalNotWritten(const Status& why) override;

    // Keys (MainDlgKeys.cpp).
    void InstallKeys();
    Route OnKey(const KeyBinding& binding);
    void OnCursorToStart();
    void OnCursorToEnd();
    void OnStopKey();
    // The arrows: a step of the cursor or of the selection's moving edge.
    template <int direction, bool bySecond, bool extend>
    void OnStepKey() {
        panel_->StepSelection(direction, bySecond, extend);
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

    // Playback (MainDlgPlay.cpp).
    void StopPlaying();
    void OnPlayPosition(std::int64_t heardFrame);
    void OnPlayFinished();
    // The loop button and its key: toggles the loop mode, for the playback under way too.
    void OnLoop();
    // A press on the ruler or the slider while playing moves the playback there.
    void InstallSeekClicks();
    bool SeekPlaybackTo(double seconds);

    // Progress and zoom.
    void OnProgressMessage(int percent);
    void HideProgress();
    // A job's outcome was handled and its lease given back.
    void OnJobEnded();
    // Ctrl+wheel zooms around the time under the mouse; the wheel alone scrolls.
    bool OnWheel(class QWheelEvent* wheel);

    // The session journal's share of the window (MainDlgRestore.cpp): its state handed to
    // the session from where it changes (commands, the track's selection, the output
    // controls, a job's end), and put back after a restore. Held back while a job's thread
    // drives the session; handed over when the job ends.
    void RecordWindowState();
    void RecordStateOnChanges();
    void ApplyWindowState(const std::string& state);
    void ShowRestoredSession();

    Qt::Edges EdgesAt(QPoint at) const;
    // Shows the selection an edit prescribes, or its failure; a refusal shows nothing.
    void ApplyEditResult(const EditResult& result, Selection before);

    // Set once the layout exists: window-state changes before that have no buttons to swap.
    bool m_bLayoutReady = false;
    QString m_strSourceFolder;

    std::unique_ptr<Ui::MainDlg> ui_;
    std::unique_ptr<ExportChoice> exportChoice_;
    AudioManage& session_;
    IUserDialogs& dialogs_;
    std::unique_ptr<ITrackPanel> panel_;
    SProgressDlg* m_pProgressDlg = nullptr;
    QPointer<QWidget> overlay_;

    // Every long job, one at a time.
    SessionController controller_;
    PlaybackPoster playbackPoster_{this};
    std::atomic<int> lastPostedPercent_{-1};
    // Ctrl+wheel angle not yet turned into a zoom step.
    static constexpr int kWheelStep = 120;
    int wheelAngle_ = 0;
    bool closing_ = false;
    // The loop mode of the next playback and of the one under way.
    bool loopOn_ = false;
    // The offset last shown by the play line: a move back (a seam, a seek) or far ahead
    // (a seek) brings the line into view.
    std::int64_t lastHeardFrame_ = -1;
};

}  // namespace vt::ui
