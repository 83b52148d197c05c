// The English translation: every text the user can see has one, a window in English shows no
// Chinese, and the crash messages are shown in English too.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMenu>
#include <QLabel>
#include <QRegularExpression>
#include <QTranslator>

#include "app/MessageBoxSink.h"
#include "codec/FileTypes.h"
#include "crash/CrashTexts.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/dialogs/InsertAudioDlg.h"
#include "ui/look/Language.h"
#include "ui/dialogs/ProgressDlg.h"
#include "ui/look/Skin.h"
#include "ui/look/Texts.h"
#include "ui/dialogs/TipDlg.h"
#include "ui/dialogs/UserDialogs.h"

namespace vt::ui {
namespace {

// The English translation installed for one test.
class EnglishTexts {
public:
    // The application has to exist before a translator can be installed. When loading fails
    // nothing is installed and loaded() stays false, which the tests assert on first.
    EnglishTexts() {
        test::TestApp();
        loaded_ = translator_.load(QString::fromLatin1(text::kEnglishTranslation));
        if (loaded_) QCoreApplication::installTranslator(&translator_);
    }
    // Removing a translator that was never installed does nothing, so a failed load needs no
    // special case.
    ~EnglishTexts() { QCoreApplication::removeTranslator(&translator_); }
    EnglishTexts(const EnglishTexts&) = delete;
    EnglishTexts& operator=(const EnglishTexts&) = delete;

    bool loaded() const { return loaded_; }
    const QTranslator& translator() const { return translator_; }

private:
    // Qt keeps only a pointer to an installed translator, so this object has to stay in place
    // until the destructor has removed it.
    QTranslator translator_;
    bool loaded_ = false;
};

bool HasChinese(const QString& s) {
    // One ideograph anywhere is enough: "MP3 文件" counts as Chinese, while full-width punctuation
    // such as "：" on its own does not.
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    return han.match(s).hasMatch();
}

// Every quoted text with a Chinese character in the file (a text per literal; none spans lines).
QStringList ChineseLiterals(const QString& file) {
    QFile source(file);
    // An unreadable file yields its error as if it were a text. It has no translation, so the
    // caller lists it as missing and fails, rather than passing because no literals were found.
    if (!source.open(QIODevice::ReadOnly)) return {QStringLiteral("cannot read ") + file};
    // A backslash is taken together with the character after it, so an escaped quote does not end
    // the literal. The capture leaves out the outer quotes.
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
    for (const char* file : {"ui/look/Texts.h", "ui/look/Texts.cpp", "crash/CrashTexts.h", "net/NetTexts.h"}) {
        // The sources are read when the test runs, so the source tree must still be at
        // VT_SOURCE_DIR then.
        for (const QString& chinese : ChineseLiterals(QStringLiteral(VT_SOURCE_DIR "/") + QLatin1String(file))) {
            const QByteArray source = chinese.toUtf8();
            // The translator is asked directly because it returns an empty string for an unknown
            // text. QCoreApplication::translate would fall back to the Chinese source and hide the
            // gap.
            if (english.translator().translate(text::kContext, source.constData()).isEmpty()) missing << chinese;
        }
    }
    EXPECT_TRUE(missing.isEmpty()) << "texts without an English translation in ui/look/translations/vellumtone_en.ts:\n  "
                                   << missing.join(QStringLiteral("\n  ")).toStdString();
}

// Every text a user can see on `root` and its children that is still Chinese.
QStringList ChineseOn(QWidget* root) {
    QStringList found;
    // findChildren descends through all levels but leaves out the root itself, which is why the
    // root is added in front.
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        // These three are read from each widget; shown text is read only from labels, buttons and
        // combo boxes. A text that a widget paints itself is not seen here. Visibility is not
        // asked for, so hidden controls are covered too.
        QStringList texts{w->windowTitle(), w->toolTip(), w->accessibleName()};
        if (auto* label = qobject_cast<QLabel*>(w)) texts << label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(w)) texts << button->text();
        if (auto* box = qobject_cast<QComboBox*>(w)) {
            for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
        }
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
        // A child is visible only once its window is shown, so on a window that was never shown
        // this function finds nothing. Callers must show `root` first.
        if (!w->isVisible()) continue;
        const bool text = (qobject_cast<QAbstractButton*>(w) && !qobject_cast<QAbstractButton*>(w)->text().isEmpty()) ||
                          (qobject_cast<QLabel*>(w) && !qobject_cast<QLabel*>(w)->text().isEmpty());
        // The size hint stands for the width the text needs. A control exactly as wide as its hint
        // passes: a hint of 60 in 60 pixels is fine, 61 in 60 is reported.
        if (text && w->sizeHint().width() > w->width())
            cut << QStringLiteral("%1 needs %2 px, has %3").arg(w->objectName()).arg(w->sizeHint().width()).arg(w->width());
    }
    return cut;
}

TEST(EnglishTranslation, NoPageOrDialogShowsChineseOrCutsAText) {
    // Declared before the window and the dialogs, so the translation is in place while they are
    // built and is removed only after they are destroyed.
    const EnglishTexts english;
    ASSERT_TRUE(english.loaded());
    test::WindowFixture f;
    // The editor page, with a file open.
    const ScopedTempFolder media("vt-language-media");
    ASSERT_TRUE(vt::test::MakeTone(media.path() / "tone.wav", 8000, 1, 1.0));
    f.window->OnFilesDropped({QString::fromStdString((media.path() / "tone.wav").string())});
    // The drop starts work that goes on after the call; the page is to be judged with the file
    // already open.
    f.window->WaitForJobs();
    InsertAudio insert(f.window.get());
    TipDlg tip(Notice(text::kUnsupportedFile), f.window.get());
    using text::T;
    // Filled in by hand with the texts of the update offer, so no update service has to answer.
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
        // Showing a window leaves layout work in the event queue. It has to run before widths are
        // compared, or the controls would still have their earlier sizes.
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
            // Created after the translators are installed and destroyed at the end of this block,
            // before they are deleted below.
            QFileDialog chooser;
            // A native chooser would have no Qt child widgets to look into.
            chooser.setOption(QFileDialog::DontUseNativeDialog);
            // The object name comes from Qt's own dialog, not from this program, so a Qt that
            // names it differently stops at the assertion below.
            const auto* lookIn = chooser.findChild<QLabel*>(QStringLiteral("lookInLabel"));
            ASSERT_NE(lookIn, nullptr);
            // Tested both ways: the label must contain Chinese in the Chinese run and must contain
            // none in the English run.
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
    // The expected output is the translated caption, ": ", the message and a line break. Only the
    // fixed texts change language: the library name, the path and curl's own message come through
    // unchanged, also when a fixed text follows on a second line.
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
        // Reading the captured text ends the capture, so each row starts its own and sees only its
        // own message.
        testing::internal::CaptureStderr();
        MessageBoxSink().ShowMessage(row.caption, row.text);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), row.expected);
    }
}

// The window's language for one test: Chinese (the texts as written, Qt's Chinese and the
// chooser's own) or English.
class WindowLanguage {
public:
    // Create this before the widgets under test, so that they are built with the language already
    // installed.
    explicit WindowLanguage(UiLanguage language) : app_(test::TestApp()) {
        loaded_ = InstallTranslations(app_, language);
    }
    // Deletes whichever translators are children of the application, not just those this object
    // installed. Two WindowLanguage objects must therefore not overlap, as the first to go would
    // take the other's translations with it.
    ~WindowLanguage() { qDeleteAll(app_.findChildren<QTranslator*>()); }
    WindowLanguage(const WindowLanguage&) = delete;
    WindowLanguage& operator=(const WindowLanguage&) = delete;
    bool loaded() const { return loaded_; }

private:
    QApplication& app_;
    bool loaded_ = false;
};

// The menu is as wide as its item's text, in either language.
TEST(CaptionMenu, ItsItemsAreNotCutInEitherLanguage) {
    QFile skin(QStringLiteral(":/skin.qss"));
    // The resource path is looked up by open(), not by the QFile constructor, so registering the
    // resources here is still in time.
    InitResources();
    ASSERT_TRUE(skin.open(QIODevice::ReadOnly));
    const QString sheet = QString::fromUtf8(skin.readAll());
    for (const UiLanguage language : {UiLanguage::Chinese, UiLanguage::English}) {
        const WindowLanguage shown(language);
        ASSERT_TRUE(shown.loaded());
        // The recent file's name mixes Chinese and Latin characters, so both kinds of glyph count
        // towards the measured width.
        const std::unique_ptr<QMenu> menu =
            MakeCaptionMenu(nullptr, {{QStringLiteral("/home/someone/Music/一 long take of the evening.flac"), true}});
        // The padding that the width check below allows for comes from this sheet, so it must be
        // set before the menu is laid out.
        menu->setStyleSheet(sheet);
        // popup() returns at once, where exec() would block until the menu is closed.
        menu->popup(QPoint(100, 100));
        QCoreApplication::processEvents();
        QStringList items;
        for (QAction* item : menu->actions()) {
            // A separator has no text to measure and would add an empty entry to the list compared
            // below.
            if (item->isSeparator()) continue;
            items << item->text();
            // The text and the item's padding of 8 either side.
            const int needed = menu->fontMetrics().horizontalAdvance(item->text()) + 16;
            EXPECT_GE(menu->actionGeometry(item).width(), needed) << item->text().toStdString();
            // Both widths matter, since an item can be wide enough and still be clipped by a
            // narrower menu. A text 120 pixels wide needs 136 in each.
            EXPECT_GE(menu->width(), needed) << item->text().toStdString();
        }
        EXPECT_EQ(items, (QStringList{text::T(text::kMenuCheckUpdate), text::T(text::kMenuRecentFiles),
                                      QStringLiteral("/home/someone/Music/一 long take of the evening.flac"),
                                      text::T(text::kMenuClearRecent)}));
    }
}

// The fade buttons' texts, in Chinese as written and in English.
TEST(ControlTexts, TheFadeButtonsSayFadeInAndFadeOut) {
    struct Row {
        UiLanguage language;
        const char* fadeIn;
        const char* fadeOut;
    } rows[] = {
        {UiLanguage::Chinese, "淡入", "淡出"},
        {UiLanguage::English, "Fade in", "Fade out"},
    };
    for (const Row& row : rows) {
        // The language comes first, because the fixture builds the window whose button texts are
        // read.
        const WindowLanguage shown(row.language);
        ASSERT_TRUE(shown.loaded());
        test::WindowFixture f;
        EXPECT_EQ(qobject_cast<QAbstractButton*>(f.button("fade_in"))->text(), QString::fromUtf8(row.fadeIn));
        EXPECT_EQ(qobject_cast<QAbstractButton*>(f.button("fade_out"))->text(), QString::fromUtf8(row.fadeOut));
    }
}

// The choosers offer every accepted type first, then all files, and show folders as such, in
// the window's language.
TEST(FileChooser, OffersTheAcceptedTypesFirstAndSpeaksTheWindowsLanguage) {
    // The folder has to exist on disk: the icon provider asks the file system whether a path is a
    // folder before it names the type.
    const ScopedTempFolder folder("vt-chooser");
    struct Row {
        UiLanguage language;
        const char* accepted;
        const char* all;
        const char* folderType;
    } rows[] = {
        {UiLanguage::Chinese, "支持的文件 (", "所有文件 (*)", "文件夹"},
        {UiLanguage::English, "Supported files (", "All files (*)", "Folder"},
    };
    for (const Row& row : rows) {
        const WindowLanguage shown(row.language);
        ASSERT_TRUE(shown.loaded());
        // Qt separates name filters with ";;", so two parts mean the accepted types and the entry
        // for all files.
        const QStringList filters = text::OpenFileFilters().split(QStringLiteral(";;"));
        ASSERT_EQ(filters.size(), 2);
        EXPECT_TRUE(filters[0].startsWith(QString::fromUtf8(row.accepted))) << filters[0].toStdString();
        for (const AcceptedFileType& type : AcceptedFileTypes()) {
            // Built from pointer and length, so the extension needs no terminating zero.
            const QString pattern = QStringLiteral("*.") + QString::fromLatin1(type.extension.data(), static_cast<qsizetype>(type.extension.size()));
            // Splitting at blanks and brackets compares whole patterns. "Files (*.ab *.c)" gives
            // "*.ab" and "*.c" among its parts, so "*.a" is not found there, although a plain
            // substring search would accept it.
            EXPECT_TRUE(filters[0].split(QRegularExpression(QStringLiteral("[ ()]"))).contains(pattern))
                << pattern.toStdString();
        }
        EXPECT_EQ(filters[1], QString::fromUtf8(row.all));

        QFileDialog chooser(nullptr, QString(), QString(), text::OpenFileFilters());
        chooser.setOption(QFileDialog::DontUseNativeDialog);
        EXPECT_EQ(chooser.selectedNameFilter(), filters[0]);  // the default
        // The type column of the chooser's list.
        EXPECT_EQ(QFileIconProvider().type(QFileInfo(QString::fromStdString(folder.path().string()))),
                  QString::fromUtf8(row.folderType));
    }
}

}  // namespace
}  // namespace vt::ui
