#include "app/MessageBoxSink.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdlib>
#include <memory>

namespace vt {

bool MessageBoxSink::CanShowWindows() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.startsWith("offscreen") || platform.startsWith("minimal")) return false;
    return !qgetenv("DISPLAY").isEmpty() || !qgetenv("WAYLAND_DISPLAY").isEmpty();
}

void MessageBoxSink::ShowMessage(const std::string& caption, const std::string& text) {
    if (!CanShowWindows()) {
        StderrMessageSink().ShowMessage(caption, text);
        return;
    }
    std::unique_ptr<QApplication> ownApp;
    if (!qApp) {
        static int argc = 1;
        static char name[] = "vellumtone";
        static char* argv[] = {name, nullptr};
        ownApp = std::make_unique<QApplication>(argc, argv);
    }
    QMessageBox::information(nullptr, QString::fromStdString(caption), QString::fromStdString(text));
}

}  // namespace vt
