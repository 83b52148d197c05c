#pragma once
// The window's language: Chinese, the language its texts are written in, under a Chinese
// locale; English, from the compiled translation in the resources, under any other.

#include <QStringList>

class QCoreApplication;

namespace vt::ui {

enum class UiLanguage { Chinese, English };

// The first of the user's languages (QLocale::uiLanguages order: LANGUAGE, then LC_ALL,
// LC_MESSAGES, LANG) that is Chinese or English decides; English when none is.
UiLanguage PickLanguage(const QStringList& uiLanguages);

// The user's language by the locale of this process.
UiLanguage SystemLanguage();

// Installs the window's texts in `language` and Qt's own translations (its file and folder
// choosers) for it. Returns false when the window's translation could not be loaded.
bool InstallTranslations(QCoreApplication& app, UiLanguage language);

}  // namespace vt::ui
