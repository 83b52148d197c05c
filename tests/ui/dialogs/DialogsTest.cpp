#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "tests/ui/UiTestSupport.h"
#include "ui/dialogs/ProgressDlg.h"
#include "ui/look/Texts.h"
#include "ui/dialogs/TipDlg.h"
#include "ui/window/WindowEvents.h"

namespace vt::ui {
namespace {

using test::WindowFixture;

void Post(QWidget* window, int percent) {
    QCoreApplication::postEvent(window, new ProgressEvent(percent));
    QCoreApplication::sendPostedEvents(window);
}

TEST(ProgressDialog, NinetyNineKeepsItHundredHidesItALaterMessageShowsItAgain) {
    WindowFixture f;
    const SProgressDlg* progress = f.window->progressDialog();
    ASSERT_NE(progress, nullptr);
    EXPECT_FALSE(progress->isVisible());

    Post(f.window.get(), 40);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->value(), 40);
    Post(f.window.get(), 99);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->findChild<QLabel*>("ui_txt_progress")->text(), QStringLiteral("99%"));
    Post(f.window.get(), 100);
    EXPECT_FALSE(progress->isVisible());
    Post(f.window.get(), 3);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->value(), 3);
}

TEST(ProgressDialog, ReportsFromAWorkerThreadArriveAsPercentages) {
    WindowFixture f;
    std::thread worker([&] {
        f.window->OnProgress("a.mp3", 250, 1000);
        f.window->OnProgress("a.mp3", 250, 1000);  // unchanged: not posted again
    });
    worker.join();
    QCoreApplication::sendPostedEvents(f.window.get());
    EXPECT_TRUE(f.window->progressDialog()->isVisible());
    EXPECT_EQ(f.window->progressDialog()->value(), 25);
    std::thread finisher([&] { f.window->OnProgressEx("a.mp3", 0, 0); });  // no total counts as done
    finisher.join();
    QCoreApplication::sendPostedEvents(f.window.get());
    EXPECT_FALSE(f.window->progressDialog()->isVisible());
}

TEST(ProgressDialog, MarkerTravelsWithTheBar) {
    test::TestApp();
    QWidget owner;
    SProgressDlg progress(&owner);
    const std::pair<int, int> cases[] = {{0, 110}, {50, 360}, {100, 610}};
    for (const auto& [value, x] : cases) {
        progress.SetProgress(value);
        EXPECT_EQ(progress.markerX(), x) << value;
    }
    EXPECT_EQ(progress.findChild<QLabel*>("ui_txt_tip")->text(), text::T(text::kProgressTip));
}

// Presses a button of the dialog once its modal loop runs.
int RunAndPress(TipDlg& dialog, const char* button) {
    QTimer::singleShot(0, &dialog, [&dialog, button] { dialog.findChild<QPushButton*>(button)->click(); });
    return dialog.exec();
}

TEST(TipDialog, ItsThreeButtonsReturnOneTwoAndEight) {
    test::TestApp();
    const std::pair<const char*, int> cases[] = {{"btn_dir_ok", 1}, {"btn_dir_cancel", 2}, {"btn_close", 8}};
    for (const auto& [button, result] : cases) {
        TipDlg dialog(Notice(text::kUnsupportedFile));
        EXPECT_EQ(RunAndPress(dialog, button), result) << button;
    }
}

// No button takes the keyboard; Enter presses OK, the default button.
TEST(TipDialog, EnterPressesOk) {
    test::TestApp();
    TipDlg dialog(Notice(text::kUnsupportedFile));
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus) << button->objectName().toStdString();
    }
    QTimer::singleShot(0, &dialog, [&dialog] {
        QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, Qt::Key_Return);
    });
    EXPECT_EQ(dialog.exec(), kTipOk);
}

TEST(TipDialog, ShowsItsTextsAndCentresASingleLine) {
    test::TestApp();
    TipDlg single(Notice(text::kInvalidFolder));
    EXPECT_EQ(single.findChild<QLabel*>("title_name")->text(), text::T(text::kTitleTip));
    EXPECT_EQ(single.findChild<QLabel*>("pro_text")->text(), text::T(text::kInvalidFolder));
    EXPECT_EQ(single.findChild<QPushButton*>("btn_dir_ok")->text(), text::T(text::kOk));
    EXPECT_TRUE(single.findChild<QLabel*>("pro_text")->alignment() & Qt::AlignHCenter);

    TipDlg four({text::T(text::kNewVersion), text::T(text::kNewVersionLine1), text::T(text::kNewVersionLine2),
                 text::T(text::kNewVersionLine3), text::T(text::kDownloadUpdate), text::T(text::kCancel),
                 text::T(text::kTitleUpdate)});
    EXPECT_FALSE(four.findChild<QLabel*>("pro_text")->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(four.findChild<QLabel*>("flush_str3")->text(), text::T(text::kNewVersionLine3));
}

// A notice that only informs has OK alone; a question has OK and Cancel.
TEST(TipDialog, ANoticeHasOkAloneAndAQuestionOkAndCancel) {
    test::TestApp();
    struct Row {
        const char* name;
        TipText tip;
        bool cancel;
    } rows[] = {
        {"notice", Notice(text::kUpdateCheckFailed), false},
        {"question", Question(text::kDiscardEditsOnOpen), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TipDlg dialog(row.tip);
        dialog.show();
        QCoreApplication::processEvents();
        const auto* ok = dialog.findChild<QPushButton*>("btn_dir_ok");
        const auto* cancel = dialog.findChild<QPushButton*>("btn_dir_cancel");
        EXPECT_TRUE(ok->isVisible());
        EXPECT_EQ(ok->text(), text::T(text::kOk));
        EXPECT_EQ(cancel->isVisible(), row.cancel);
        if (row.cancel) {
            EXPECT_EQ(cancel->text(), text::T(text::kCancel));
        } else {
            // Alone, OK stands in the middle of the box.
            EXPECT_NEAR(ok->mapTo(&dialog, ok->rect().center()).x(), dialog.width() / 2, 2);
        }
    }
}

}  // namespace
}  // namespace vt::ui
