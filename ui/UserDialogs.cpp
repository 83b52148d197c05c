/*
 * Runs the desktop versions of the window's dialogs: tips, file and folder choosers, the menu,
 * audio insertion and the update check. The dialogs live on the stack and run modally, so a call
 * returns once the user has closed them and the result is passed back by value.
 */
#include "ui/UserDialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMenu>

#include "ui/TipDlg.h"
#include "ui/Texts.h"
#include "ui/UpdateCheck.h"

namespace vt::ui {

TipText Notice(const char* utf8Text) {
    return {text::T(utf8Text), {}, {}, {}, text::T(text::kOk), text::T(text::kCancel), text::T(text::kTitleTip)};
}

int DesktopDialogs::RunTip(QWidget* owner, const TipText& tip) {
    TipDlg dialog(tip, owner);
    return dialog.exec();
}

QString DesktopDialogs::ChooseOpenFile(QWidget* owner) {
    return QFileDialog::getOpenFileName(owner, QString(), QString(), text::T(text::kOpenFileFilters));
}

std::optional<QString> DesktopDialogs::ChooseFolder(QWidget* owner) {
    const QString folder = QFileDialog::getExistingDirectory(owner, text::T(text::kChooseFolderTitle), QString(),
                                                             QFileDialog::ShowDirsOnly);
    // Qt returns an empty string when the user cancels; here that becomes nullopt, while
    // ChooseOpenFile hands the empty string on.
    if (folder.isEmpty()) return std::nullopt;
    return folder;
}

int DesktopDialogs::RunMenu(QWidget* owner, QPoint globalPos) {
    QMenu menu(owner);
    menu.setObjectName(QStringLiteral("menu"));
    QAction* update = menu.addAction(text::T(text::kMenuCheckUpdate));
    // This number is what RunMenu returns for the entry; 0 is kept for a menu dismissed without a
    // choice, so no entry may use it.
    update->setData(4);
    QAction* chosen = menu.exec(globalPos);
    return chosen ? chosen->data().toInt() : 0;
}

void DesktopDialogs::OpenUrl(const QUrl& url) { QDesktopServices::openUrl(url); }

void DesktopDialogs::RunInsertAudio(QWidget* owner, InsertAudioActions actions) {
    InsertAudio dialog(owner, std::move(actions));
    dialog.exec();
}

void DesktopDialogs::CheckForUpdate(QWidget* owner) { StartUpdateCheck(owner, *this, updateFetch_); }

}  // namespace vt::ui
