#include "ui/look/Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "ui/look/Texts.h"

namespace vt::ui {

UiLanguage PickLanguage(const QStringList& uiLanguages) {
    // The first language the editor has wins, as gettext does with LANGUAGE's list.
    for (const QString& name : uiLanguages) {
        const QString language = name.section(QLatin1Char('_'), 0, 0).section(QLatin1Char('-'), 0, 0);
        if (language == QLatin1String("zh")) return UiLanguage::Chinese;
        if (language == QLatin1String("en")) return UiLanguage::English;
    }
    return UiLanguage::English;
}

UiLanguage SystemLanguage() { return PickLanguage(QLocale::system().uiLanguages()); }

bool InstallTranslations(QCoreApplication& app, UiLanguage language) {
    // Owned by the application, so they live as long as it does.
    const QLocale locale(language == UiLanguage::Chinese ? QLocale::Chinese : QLocale::English,
                         language == UiLanguage::Chinese ? QLocale::China : QLocale::UnitedStates);
    QLocale::setDefault(locale);
    auto* qtTexts = new QTranslator(&app);
    // Missing when Qt's translations are not installed: its dialogs then speak English.
    if (qtTexts->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTexts);
    if (language == UiLanguage::Chinese) {
        // The chooser's type column ("Folder") is missing from Qt's Chinese; the window's texts
        // are written in Chinese.
        auto* chooserTexts = new QTranslator(&app);
        if (chooserTexts->load(QString::fromLatin1(text::kChineseChooserTranslation)))
            QCoreApplication::installTranslator(chooserTexts);
        return true;
    }
    auto* ownTexts = new QTranslator(&app);
    if (!ownTexts->load(QString::fromLatin1(text::kEnglishTranslation))) return false;
    QCoreApplication::installTranslator(ownTexts);
    return true;
}

}  // namespace vt::ui
