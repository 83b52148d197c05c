// The routing of button presses: one table, searched in order by the sender's name.
#include <QCoreApplication>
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

namespace {
// Conditions under which a command does nothing.
enum Guard : unsigned {
    kNone = 0,
    kWhileExporting = 1u << 0,
    kWhilePlaying = 1u << 1,
    kWhileImporting = 1u << 2,
    kWithoutFile = 1u << 3,
    kWhileInserting = 1u << 4,
    kWhileEditing = 1u << 5,
};
// An export, playback, an insertion or an edit holds the session.
constexpr unsigned kWhileBusy = kWhileExporting | kWhilePlaying | kWhileInserting | kWhileEditing;
}  // namespace

struct CMainDlg::RouteEntry {
    const char* name;
    unsigned guards;
    void (CMainDlg::*action)();
};

const CMainDlg::RouteEntry CMainDlg::kRoutes[] = {
    {"btn_close", kNone, &CMainDlg::OnCloseCommand},
    {"btn_min", kNone, &CMainDlg::OnMinimize},
    {"btn_max", kWhileBusy, &CMainDlg::OnMaximize},
    {"btn_restore", kWhilePlaying, &CMainDlg::OnRestore},
    {"btn_insert_audio", kWhileBusy, &CMainDlg::OnInsertAudio},
    {"btn_track_big", kWhileExporting, &CMainDlg::OnZoomIn},
    {"btn_track_small", kWhileExporting, &CMainDlg::OnZoomOut},
    {"btn_copy", kWhileBusy, &CMainDlg::OnCopy},
    {"btn_paste", kWhileBusy, &CMainDlg::OnPaste},
    {"btn_undo", kWhileBusy, &CMainDlg::OnUndo},
    {"btn_redo", kWhileBusy, &CMainDlg::OnRedo},
    {"btn_cut", kWhileBusy, &CMainDlg::OnCut},
    {"btn_play", kWhileExporting | kWhileInserting | kWhileEditing | kWithoutFile, &CMainDlg::OnPlay},
    {"btn_fadein", kWhileBusy, &CMainDlg::OnFadeIn},
    {"btn_fadeout", kWhileBusy, &CMainDlg::OnFadeOut},
    {"btn_truncsilent", kWhileBusy, &CMainDlg::OnRemoveSilence},
    // A second export while one runs is refused.
    {"btn_save", kWhileBusy | kWithoutFile, &CMainDlg::OnExport},
    {"btn_addmulu", kNone, &CMainDlg::OnChooseOutputFolder},
    {"btn_wechat", kNone, &CMainDlg::OnWechat},
    {"btn_qq", kNone, &CMainDlg::OnQQ},
    {"btn_web", kNone, &CMainDlg::OnWeb},
    {"btn_menu", kNone, &CMainDlg::OnMenu},
    // Opening a file closes the open one, which neither an export nor playback allows.
    {"btn_addFile", kWhileBusy | kWhileImporting, &CMainDlg::OnOpenFile},
    {"btn_addFile1", kWhileBusy | kWhileImporting, &CMainDlg::OnOpenFile},
    {"btn_clear", kWhileBusy, &CMainDlg::OnClearCommand},
    // Works during playback and an export; not while a job's thread drives the history.
    {"btn_init", kWhileImporting | kWhileInserting | kWhileEditing, &CMainDlg::OnReturnToSource},
    {"all_select", kWithoutFile, &CMainDlg::OnSelectAll},
    // Commands with a key and no button.
    {"delete", kWhileBusy, &CMainDlg::OnDelete},
    {"stop_play", kNone, &CMainDlg::OnStopKey},
    {"cursor_start", kWithoutFile, &CMainDlg::OnCursorToStart},
    {"cursor_end", kWithoutFile, &CMainDlg::OnCursorToEnd},
    {"zoom_fit", kWhileExporting, &CMainDlg::OnZoomToFit},
    {"zoom_selection", kWhileExporting, &CMainDlg::OnZoomToSelection},
    {"cursor_left", kWithoutFile, &CMainDlg::OnStepKey<-1, false, false>},
    {"cursor_right", kWithoutFile, &CMainDlg::OnStepKey<1, false, false>},
    {"cursor_left_second", kWithoutFile, &CMainDlg::OnStepKey<-1, true, false>},
    {"cursor_right_second", kWithoutFile, &CMainDlg::OnStepKey<1, true, false>},
    {"extend_left", kWithoutFile, &CMainDlg::OnStepKey<-1, false, true>},
    {"extend_right", kWithoutFile, &CMainDlg::OnStepKey<1, false, true>},
    {"extend_left_second", kWithoutFile, &CMainDlg::OnStepKey<-1, true, true>},
    {"extend_right_second", kWithoutFile, &CMainDlg::OnStepKey<1, true, true>},
    // Works at any time: a playback under way follows it from its next seam.
    {"btn_loop", kNone, &CMainDlg::OnLoop},
};

bool CMainDlg::Refuses(unsigned guards) const {
    if ((guards & kWhileExporting) && session_.activity() == Activity::Exporting) return true;
    if ((guards & kWhilePlaying) && IsPlaybackActive()) return true;
    if ((guards & kWhileImporting) && session_.activity() == Activity::Importing) return true;
    if ((guards & kWhileInserting) && session_.activity() == Activity::Inserting) return true;
    if ((guards & kWhileEditing) && session_.activity() == Activity::Editing) return true;
    if ((guards & kWithoutFile) && !session_.hasFile()) return true;
    return false;
}

CMainDlg::Route CMainDlg::OnCommand(const QString& name) {
    if (closing_) return Route::NotHandled;
    for (const RouteEntry& entry : kRoutes) {
        if (name != QLatin1String(entry.name)) continue;
        if (Refuses(entry.guards)) return Route::Refused;
        (this->*entry.action)();
        RecordWindowState();
        return Route::Ran;
    }
    return Route::NotHandled;
}

CMainDlg::Route CMainDlg::OpenHandedFile(const QString& path) {
    if (closing_) return Route::NotHandled;
    // The guards of the open-file buttons, then the checks and the question of another file.
    if (Refuses(kWhileBusy | kWhileImporting)) return Route::Refused;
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
    if (!session_.Close()) return;
    ui_->tab_main->setCurrentIndex(0);
    LockFileButtons(true);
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
    OnMenuCommand(dialogs_.RunMenu(this, button->mapToGlobal(QPoint(0, button->height()))));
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
        default:
            break;
    }
}

}  // namespace vt::ui
