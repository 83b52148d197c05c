// Running a command of the table (Commands.cpp), and the handlers of the window's own commands.
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QSlider>
#include <QUrl>
#include <QUrlQuery>

#include "ui/window/MainDlg.h"
#include "ui/window/PlayControls.h"
#include "ui/look/Texts.h"
#include "ui/dialogs/WechatDlg.h"
#include "ui_MainDlg.h"
#include "base/BuildConfig.h"

namespace vt::ui {

// Commands reach the window as text ids: OnCommand finds the table entry, asks Refuses whether the
// present state forbids it, calls the handler through a member pointer and records the window
// state. The guards are a bit mask: one set bit whose state holds is enough to refuse, and a mask
// of 0 refuses nothing. Handlers that change the audio's length clamp the play controls before
// redrawing the panel. Menu picks and files handed in by path skip the table's handler call,
// though a file still has to pass the open-file guards.
bool CMainDlg::Refuses(unsigned guards) const {
    if ((guards & kWhileExporting) && session_.activity() == Activity::Exporting) return true;
    if ((guards & kWhilePlaying) && IsPlaybackActive()) return true;
    if ((guards & kWhileImporting) && session_.activity() == Activity::Importing) return true;
    if ((guards & kWhileInserting) && session_.activity() == Activity::Inserting) return true;
    if ((guards & kWhileEditing) && session_.activity() == Activity::Editing) return true;
    if ((guards & kWithoutFile) && !session_.hasFile()) return true;
    return false;
}

// Ran says only that the handler was called, not that it changed anything: an undo with nothing to
// undo still returns Ran.
CMainDlg::Route CMainDlg::OnCommand(std::string_view id) {
    if (closing_) return Route::NotHandled;
    const Command* command = FindCommand(id);
    if (!command) return Route::NotHandled;
    if (Refuses(command->refusedWhile)) return Route::Refused;
    (this->*command->handler)();
    // An edit started by the handler ends later as a job, so ApplyEditResult records the state
    // again then.
    RecordWindowState();
    return Route::Ran;
}

// The table must keep the id open_file, as its entry is used here directly. Refused also covers a
// file that fails its checks and a user who keeps the open one.
CMainDlg::Route CMainDlg::OpenHandedFile(const QString& path) {
    if (closing_) return Route::NotHandled;
    // The guards of the open-file command, then the checks and the question of another file.
    if (Refuses(FindCommand("open_file")->refusedWhile)) return Route::Refused;
    return OpenAnotherFile(path) ? Route::Ran : Route::Refused;
}

void CMainDlg::OnMinimize() { showMinimized(); }

void CMainDlg::OnMaximize() {
    panel_.model().SetWindowState(1);
    showMaximized();
}

void CMainDlg::OnRestore() {
    panel_.model().SetWindowState(0);
    showNormal();
}

void CMainDlg::OnInsertAudio() {
    InsertAudioActions actions;
    actions.insertSilence = [this](double seconds) { OnInsertSilence(seconds); };
    // The insertion starts once the dialog has closed.
    actions.startInsertFile = [this](const std::filesystem::path& file) {
        // The path is copied into the queued call, because the reference may be gone by the time
        // the event loop runs it.
        QMetaObject::invokeMethod(
            this, [this, chosen = QString::fromStdString(file.string())] { OnInsertStart(chosen); }, Qt::QueuedConnection);
    };
    actions.showTip = [this](const QString& tipText, const QString& title) {
        return dialogs_.RunTip(this, {tipText, {}, {}, {}, text::T(text::kOk), {}, title});
    };
    dialogs_.RunInsertAudio(this, std::move(actions));
    panel_.InvalidatePanel();
}

void CMainDlg::OnZoomIn() { panel_.ZoomIn(); }

void CMainDlg::OnZoomOut() { panel_.ZoomOut(); }

void CMainDlg::OnZoomToFit() { panel_.ZoomToFit(); }

void CMainDlg::OnZoomToSelection() { panel_.ZoomToSelection(); }

void CMainDlg::OnUndo() {
    if (!session_.Undo()) return;
    // Undoing 10 s of inserted silence in a 60 s file shortens 70 s to 60 s, so a cursor at 65 s
    // would lie past the end.
    playControls_->ClampToAudioLength();
    panel_.InvalidatePanel();
}

void CMainDlg::OnRedo() {
    if (!session_.Redo()) return;
    playControls_->ClampToAudioLength();
    panel_.InvalidatePanel();
}

void CMainDlg::OnReturnToSource() {
    if (!session_.hasFile()) return;
    session_.ReturnToSource();
    playControls_->ClampToAudioLength();
    panel_.InvalidatePanel();
}

void CMainDlg::OnClear() {
    // Asks nothing itself: callers put the question first. If closing fails, the page and the
    // commands stay as they are for the open file.
    if (!session_.Close()) return;
    ui_->tab_main->setCurrentIndex(0);
    HoldCommands(kHeldWithoutFile, true);
    panel_.SetViewWidth(1600);
    // The next file's playback starts from zero.
    playControls_->ShowStart();
}

void CMainDlg::OnChooseOutputFolder() {
    // Cancelling empties the field.
    const std::optional<QString> folder = dialogs_.ChooseFolder(this);
    ui_->txt_outpath->setText(folder.value_or(QString()));
}

void CMainDlg::OnWechat() {
    if (overlay_) {
        overlay_->setGeometry(rect());
        overlay_->raise();
    }
    auto* dialog = new WechatDlg(this, overlay_);
    dialog->setModal(false);
    dialog->show();
    // Moved after show, when the dialog has its final size. A window at (100, 100) of 800x600 has
    // its centre at (499, 399); a 300x200 dialog subtracts (149, 99) and lands at (350, 300).
    dialog->move(geometry().center() - dialog->rect().center());
}

void CMainDlg::OnQQ() {
    QUrl chat(QStringLiteral("tencent://message/"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("uin"), QString::fromUtf8(build_config::kServiceQq));
    chat.setQuery(query);
    // Linux desktops seldom have a program for this link: the number lets the user go on.
    if (!dialogs_.OpenUrl(chat)) {
        dialogs_.RunTip(this, {text::T(text::kQqNoHandler) + QString::fromUtf8(build_config::kServiceQq), {}, {}, {},
                               text::T(text::kOk), {}, text::T(text::kTitleTip)});
    }
}

void CMainDlg::OnWeb() { (void)dialogs_.OpenUrl(QUrl(QString::fromUtf8(build_config::kWebUrl))); }

void CMainDlg::OnMenu() {
    // Below its button, leaving the caption's other buttons in sight.
    QWidget* button = ui_->btn_menu;
    std::vector<RecentMenuFile> recent;
    // Missing files stay in the list, flagged, so that a menu position equals the index in
    // recent_.
    for (const QString& path : recent_.files()) recent.push_back({path, QFileInfo(path).isFile()});
    OnMenuCommand(dialogs_.RunMenu(this, button->mapToGlobal(QPoint(0, button->height())), recent));
}

void CMainDlg::OnMenuCommand(int id) {
    switch (id) {
        case 1:
            OnWeb();
            break;
        case 2:
        case 3:
            OnQQ();
            break;
        case 4:
            dialogs_.CheckForUpdate(this);
            break;
        case kMenuClearRecent:
            recent_.Clear();
            break;
        default:
            // A recent file opens as a file chosen with the open button does.
            if (id >= kMenuFirstRecent && id - kMenuFirstRecent < recent_.files().size()) {
                (void)OpenHandedFile(recent_.files()[id - kMenuFirstRecent]);
            }
            break;
    }
}

}  // namespace vt::ui
