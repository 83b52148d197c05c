#include "ui/look/Skin.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QIcon>

// The resource file is compiled into a static library, so it is registered by hand.
static void InitSkinResources() { Q_INIT_RESOURCE(vellumtone); }

namespace vt::ui {

void InitResources() {
    static const bool done = [] {
        InitSkinResources();
        return true;
    }();
    (void)done;
}

void ApplySkin(QApplication& app) {
    InitResources();
    QFont font(QString::fromLatin1(kFontFamily));
    font.setPixelSize(13);
    font.setStyleHint(QFont::SansSerif);
    app.setFont(font);
    app.setWindowIcon(QIcon(QStringLiteral(":/images/logo.svg")));
    QFile sheet(QStringLiteral(":/skin.qss"));
    if (sheet.open(QIODevice::ReadOnly)) app.setStyleSheet(QString::fromUtf8(sheet.readAll()));
}

}  // namespace vt::ui
