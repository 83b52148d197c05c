#include "app/MessageBoxSink.h"

#include <QApplication>
#include <QMessageBox>

#include "ui/Language.h"
#include "ui/Texts.h"

#include <cstdlib>
#include <memory>

namespace vt {

namespace {

// The messages come as a fixed text followed by a file name or a system reason: the longest
// leading part that has a translation is shown translated, the rest as it is.
QString Translated(const std::string& utf8) {
    const QString text = QString::fromStdString(utf8);
    for (qsizetype length = text.size(); length > 0; --length) {
        const QByteArray head = text.left(length).toUtf8();
        const QString translated = ui::text::T(head.constData());
        if (translated != text.left(length)) return translated + text.mid(length);
    }
    return text;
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
    QMessageBox::information(nullptr, Translated(caption), Translated(text));
}

}  // namespace vt
