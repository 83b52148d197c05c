/*
 * Builds the message texts and the caption menu, and runs each dialog modally for the main window.
 * A menu choice travels as a number in the item's data: MakeCaptionMenu writes it and RunMenu
 * reads it back after the menu has closed. Links with less common schemes pass through a query to
 * the desktop before they are opened. The update check is given this same object for its dialogs,
 * so the object must stay alive until the answer has come.
 */
#include "ui/dialogs/UserDialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMenu>
#include <QProcess>

#include "ui/dialogs/TipDlg.h"
#include "ui/look/Texts.h"
#include "ui/dialogs/UpdateCheck.h"

namespace vt::ui {

TipText Notice(const char* utf8Text) {
    return {text::T(utf8Text), {}, {}, {}, text::T(text::kOk), {}, text::T(text::kTitleTip)};
}

// Differs from a notice only in its cancel text, which is what makes the second button appear.
TipText Question(const char* utf8Text) {
    TipText question = Notice(utf8Text);
    question.cancel = text::T(text::kCancel);
    return question;
}

int DesktopDialogs::RunTip(QWidget* owner, const TipText& tip) {
    TipDlg dialog(tip, owner);
    return dialog.exec();
}

QString DesktopDialogs::ChooseOpenFile(QWidget* owner) {
    return QFileDialog::getOpenFileName(owner, QString(), QString(), text::OpenFileFilters());
}

std::optional<QString> DesktopDialogs::ChooseFolder(QWidget* owner) {
    const QString folder = QFileDialog::getExistingDirectory(owner, text::T(text::kChooseFolderTitle), QString(),
                                                             QFileDialog::ShowDirsOnly);
    // The chooser reports a cancel as an empty string; it becomes nullopt here, so a returned
    // folder is never empty.
    if (folder.isEmpty()) return std::nullopt;
    return folder;
}

std::unique_ptr<QMenu> MakeCaptionMenu(QWidget* owner, const std::vector<RecentMenuFile>& recent) {
    auto menu = std::make_unique<QMenu>(owner);
    menu->setObjectName(QStringLiteral("menu"));
    QAction* update = menu->addAction(text::T(text::kMenuCheckUpdate));
    update->setData(4);
    // The heading is an item that cannot be chosen: a section's text is not drawn by every style.
    menu->addSeparator();
    // The heading gets no data, which would read as 0, the value that stands for no choice.
    menu->addAction(text::T(text::kMenuRecentFiles))->setEnabled(false);
    for (std::size_t i = 0; i < recent.size(); ++i) {
        // A '&' in a name is shown, not taken for a shortcut's mark.
        QAction* file = menu->addAction(QString(recent[i].path).replace(QLatin1Char('&'), QStringLiteral("&&")));
        // The index is into `recent` as it was passed in: the third file, index 2, gets 102. The
        // caller must look the id up in the same, unchanged list.
        file->setData(kMenuFirstRecent + static_cast<int>(i));
        file->setEnabled(recent[i].there);
    }
    QAction* clear = menu->addAction(text::T(text::kMenuClearRecent));
    clear->setData(kMenuClearRecent);
    clear->setEnabled(!recent.empty());
    return menu;
}

int DesktopDialogs::RunMenu(QWidget* owner, QPoint globalPos, const std::vector<RecentMenuFile>& recent) {
    const std::unique_ptr<QMenu> menu = MakeCaptionMenu(owner, recent);
    QAction* chosen = menu->exec(globalPos);
    // A menu dismissed without a choice gives a null action, reported as 0; no command may
    // therefore use 0 as its id.
    return chosen ? chosen->data().toInt() : 0;
}

namespace {
// Whether the desktop names a program for links of `scheme`. Its opener starts, and so
// reports success, even when it has none; the question has to be asked first.
bool DesktopHandlesScheme(const QString& scheme) {
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                             QStringLiteral("x-scheme-handler/") + scheme});
    // Blocks the calling thread for up to five seconds. A program that could not be started also
    // lands here, and the scheme then counts as unhandled.
    if (!query.waitForFinished(5000)) {
        query.kill();
        // Waits for the killed process to end, so that `query` is not destroyed while it still
        // runs.
        query.waitForFinished();
        return false;
    }
    // A successful exit is not enough: with no default program the output is empty, so some text
    // is required as well.
    return query.exitCode() == 0 && !query.readAllStandardOutput().trimmed().isEmpty();
}
}  // namespace

bool DesktopDialogs::OpenUrl(const QUrl& url) {
    const QString scheme = url.scheme();
    // Local files and web links skip the query, and with it the possible wait; for them the result
    // is simply what the opener reports.
    const bool common = url.isLocalFile() || scheme == QLatin1String("http") || scheme == QLatin1String("https");
    if (!common && !DesktopHandlesScheme(scheme)) return false;
    return QDesktopServices::openUrl(url);
}

void DesktopDialogs::RunInsertAudio(QWidget* owner, InsertAudioActions actions) {
    InsertAudio dialog(owner, std::move(actions));
    dialog.exec();
}

void DesktopDialogs::CheckForUpdate(QWidget* owner) { StartUpdateCheck(owner, *this, updateFetch_); }

}  // namespace vt::ui
