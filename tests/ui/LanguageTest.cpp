// The English translation: every text the user can see has one, a window in English shows no
// Chinese, and the crash messages are shown in English too.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QRegularExpression>
#include <QTranslator>

#include "app/MessageBoxSink.h"
#include "crash/CrashTexts.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/InsertAudioDlg.h"
#include "ui/Language.h"
#include "ui/ProgressDlg.h"
#include "ui/Texts.h"
#include "ui/TipDlg.h"
#include "ui/UserDialogs.h"

namespace vt::ui {
namespace {

// The English translation installed for one test.
class EnglishTexts {
public:
    EnglishTexts() {
        test::TestApp();
        loaded_ = translator_.load(QString::fromLatin1(text::kEnglishTranslation));
        if (loaded_) QCoreApplication::installTranslator(&translator_);
    }
    ~EnglishTexts() { QCoreApplication::removeTranslator(&translator_); }
    EnglishTexts(const EnglishTexts&) = delete;
    EnglishTexts& operator=(const EnglishTexts&) = delete;

    bool loaded() const { return loaded_; }
    const QTranslator& translator() const { return translator_; }

private:
    QTranslator translator_;
    bool loaded_ = false;
};

bool HasChinese(const QString& s) {
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    return han.match(s).hasMatch();
}

// Every quoted text with a Chinese character in the file (a text per literal; none spans lines).
QStringList ChineseLiterals(const QString& file) {
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly)) return {QStringLiteral("cannot read ") + file};
    static const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\""));
    QStringList found;
    const QString code = QString::fromUtf8(source.readAll());
    for (auto it = literal.globalMatch(code); it.hasNext();) {
        const QString text = it.next().captured(1);
        if (HasChinese(text)) found << text;
    }
    return found;
}

TEST(EnglishTranslation, EveryTextOfTheWindowHasOne) {
    const EnglishTexts english;
    ASSERT_TRUE(english.loaded()) << text::kEnglishTranslation;
    QStringList missing;
    // The crash and network texts reach the user through the editor's message boxes.
    for (const char* file : {"ui/Texts.h", "ui/Texts.cpp", "crash/CrashTexts.h", "net/NetTexts.h"}) {
        for (const QString& chinese : ChineseLiterals(QStringLiteral(VT_SOURCE_DIR "/") + QLatin1String(file))) {
            const QByteArray source = chinese.toUtf8();
            if (english.translator().translate(text::kContext, source.constData()).isEmpty()) missing << chinese;
        }
    }
    EXPECT_TRUE(missing.isEmpty()) << "texts without an English translation in ui/translations/vellumtone_en.ts:\n  "
                                   << missing.join(QStringLiteral("\n  ")).toStdString();
}

// Every text a user can see on `root` and its children that is still Chinese.
QStringList ChineseOn(QWidget* root) {
    QStringList found;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        QStringList texts{w->windowTitle(), w->toolTip(), w->accessibleName()};
        if (auto* label = qobject_cast<QLabel*>(w)) texts << label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(w)) texts << button->text();
        for (const QString& t : texts) {
            if (HasChinese(t)) found << w->objectName() + QStringLiteral(": ") + t;
        }
    }
    return found;
}

// Every shown text on `root` that is wider than the control that shows it.
QStringList CutTexts(QWidget* root) {
    QStringList cut;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        const bool text = (qobject_cast<QAbstractButton*>(w) && !qobject_cast<QAbstractButton*>(w)->text().isEmpty()) ||
                          (qobject_cast<QLabel*>(w) && !qobject_cast<QLabel*>(w)->text().isEmpty());
        if (text && w->sizeHint().width() > w->width())
            cut << QStringLiteral("%1 needs %2 px, has %3").arg(w->objectName()).arg(w->sizeHint().width()).arg(w->width());
    }
    return cut;
}

TEST(EnglishTranslation, NoPageOrDialogShowsChineseOrCutsAText) {
    const EnglishTexts english;
    ASSERT_TRUE(english.loaded());
    test::WindowFixture f;
    // The editor page, with a file open.
    const ScopedTempFolder media("vt-language-media");
    ASSERT_TRUE(vt::test::MakeTone(media.path() / "tone.wav", 8000, 1, 1.0));
    f.window->OnFilesDropped({QString::fromStdString((media.path() / "tone.wav").string())});
    f.window->WaitForJobs();
    InsertAudio insert(f.window.get());
    TipDlg tip(Notice(text::kUnsupportedFile), f.window.get());
    using text::T;
    TipDlg update({T(text::kNewVersion), T(text::kNewVersionLine1), T(text::kNewVersionLine2), T(text::kNewVersionLine3),
                   T(text::kDownloadUpdate), T(text::kCancel), T(text::kTitleUpdate)},
                  f.window.get());
    struct Row {
        const char* name;
        QWidget* widget;
    } rows[] = {
        {"main window", f.window.get()},
        {"insert audio", &insert},
        {"notice", &tip},
        {"update offer", &update},
    };
    for (const Row& row : rows) {
        const QStringList chinese = ChineseOn(row.widget);
        EXPECT_TRUE(chinese.isEmpty()) << row.name << ":\n  " << chinese.join(QStringLiteral("\n  ")).toStdString();
        row.widget->show();
        QCoreApplication::processEvents();
        const QStringList cut = CutTexts(row.widget);
        EXPECT_TRUE(cut.isEmpty()) << row.name << ":\n  " << cut.join(QStringLiteral("\n  ")).toStdString();
    }
}

// Qt's own file chooser follows the window's language (Qt's translations, qt6-translations-l10n).
TEST(QtTranslations, TheFileChooserSpeaksTheWindowsLanguage) {
    QApplication& app = test::TestApp();
    for (const UiLanguage language : {UiLanguage::Chinese, UiLanguage::English}) {
        ASSERT_TRUE(InstallTranslations(app, language));
        {
            QFileDialog chooser;
            chooser.setOption(QFileDialog::DontUseNativeDialog);
            const auto* lookIn = chooser.findChild<QLabel*>(QStringLiteral("lookInLabel"));
            ASSERT_NE(lookIn, nullptr);
            EXPECT_EQ(HasChinese(lookIn->text()), language == UiLanguage::Chinese) << lookIn->text().toStdString();
        }
        qDeleteAll(app.findChildren<QTranslator*>());  // a deleted translator leaves the application
    }
}

// Without a display the crash messages go to stderr, translated up to the file name or reason
// that follows the fixed text.
TEST(EnglishTranslation, CrashMessagesAreTranslatedAndKeepWhatFollows) {
    const EnglishTexts english;
    ASSERT_TRUE(english.loaded());
    struct Row {
        const char* caption;
        std::string text;
        const char* expected;
    } rows[] = {
        {crash_texts::kCaptionNotice, std::string(crash_texts::kCannotLoadLibrary) + "libcatchhelper.so",
         "Notice: Cannot load the library libcatchhelper.so\n"},
        {crash_texts::kCaptionNotice, std::string(crash_texts::kCrashReportSaved) + "/home/u/log/crash-1.txt",
         "Notice: The program failed. The error report was saved to: /home/u/log/crash-1.txt\n"},
        {crash_texts::kCaptionError, "curl: Couldn't connect to server", "Error: curl: Couldn't connect to server\n"},
        {crash_texts::kCaptionError,
         std::string("curl: Couldn't connect to server\n") + crash_texts::kEditsOfferedAgain,
         "Error: curl: Couldn't connect to server\n"
         "Your edits have been kept; you will be offered to restore them at the next start.\n"},
    };
    for (const Row& row : rows) {
        testing::internal::CaptureStderr();
        MessageBoxSink().ShowMessage(row.caption, row.text);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), row.expected);
    }
}

}  // namespace
}  // namespace vt::ui
