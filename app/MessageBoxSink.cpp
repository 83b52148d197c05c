#include "app/MessageBoxSink.h"

#include <QApplication>
#include <QMessageBox>

#include "ui/look/Language.h"
#include "ui/look/Texts.h"

#include <cstdlib>
#include <memory>

namespace vt {

namespace {

// A text with a translation, or an empty string.
QString TranslationOf(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    const QString translated = ui::text::T(utf8.constData());
    return translated != text ? translated : QString();
}

// The messages come as a fixed text followed by a file name or a system reason, and may end
// on a fixed line of their own: the longest leading part and the longest last line that have
// a translation are shown translated, the rest as it is.
QString Translated(const std::string& utf8) {
    QString text = QString::fromStdString(utf8);
    QString lastLine;
    if (const qsizetype newline = text.lastIndexOf(u'\n'); newline >= 0) {
        if (const QString line = TranslationOf(text.mid(newline + 1)); !line.isEmpty()) {
            lastLine = u'\n' + line;
            text.truncate(newline);
        }
    }
    for (qsizetype length = text.size(); length > 0; --length) {
        if (const QString head = TranslationOf(text.left(length)); !head.isEmpty())
            return head + text.mid(length) + lastLine;
    }
    return text + lastLine;
}

}  // namespace

bool MessageBoxSink::CanShowWindows() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.startsWith("offscreen") || platform.startsWith("minimal")) return false;
    return !qgetenv("DISPLAY").isEmpty() || !qgetenv("WAYLAND_DISPLAY").isEmpty();
}

void MessageBoxSink::ShowMessage(const std::string& caption, const std::string& text) {
    if (!CanShowWindows()) {
        StderrMessageSink().ShowMessage(Translated(caption).toStdString(), Translated(text).toStdString());
        return;
    }
    std::unique_ptr<QApplication> ownApp;
    if (!qApp) {
        static int argc = 1;
        static char name[] = "vellumtone";
        static char* argv[] = {name, nullptr};
        ownApp = std::make_unique<QApplication>(argc, argv);
        ui::InstallTranslations(*ownApp, ui::SystemLanguage());
    }
    BuildBox(caption, text)->exec();
}

std::unique_ptr<QMessageBox> MessageBoxSink::BuildBox(const std::string& caption, const std::string& text) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::Information, Translated(caption), Translated(text),
                                             QMessageBox::Ok);
    // The text may carry a server's answer: shown as it is, never read as markup.
    box->setTextFormat(Qt::PlainText);
    return box;
}

}  // namespace vt
