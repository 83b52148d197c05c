/*
 * Covers the progress dialog and the tip dialog, from single widgets up to a real import in a main
 * window. Progress is first driven by hand through JobProgress, then by a job thread whose reports
 * arrive through the controller's signal. The tip tests either run the modal loop, with the button
 * press queued beforehand, or build the dialog and read its labels and buttons without running it.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/dialogs/ProgressDlg.h"
#include "ui/look/Texts.h"
#include "ui/dialogs/TipDlg.h"
#include "ui/window/JobProgress.h"
#include "ui/window/SessionController.h"

namespace vt::ui {
namespace {

using test::WindowFixture;

// Visibility follows the last value alone: 100 hides the dialog, but does not finish it, so a
// later 3 brings the same dialog back.
TEST(ProgressDialog, NinetyNineKeepsItHundredHidesItALaterMessageShowsItAgain) {
    WindowFixture f;
    const SProgressDlg* progress = f.window->progressDialog();
    ASSERT_NE(progress, nullptr);
    EXPECT_FALSE(progress->isVisible());

    JobProgress& shown = f.window->jobProgress();
    shown.Show(40);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->value(), 40);
    shown.Show(99);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->findChild<QLabel*>("ui_txt_progress")->text(), QStringLiteral("99%"));
    shown.Show(100);
    EXPECT_FALSE(progress->isVisible());
    shown.Show(3);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->value(), 3);
}

// An import's reports on its thread reach the window as percentages, each one once and rising,
// ending at 100; the dialog is gone once the outcome has been handled.
TEST(ProgressDialog, ReportsFromTheJobThreadArriveAsRisingPercentages) {
    ScopedTempFolder media("vt-progress-media");
    const std::filesystem::path song = media.path() / "song.wav";
    ASSERT_TRUE(vt::test::MakeTone(song, 44100, 2, 30.0));
    WindowFixture f;
    // Created before the import starts, so that it misses no report.
    QSignalSpy percents(&f.window->controller(), &SessionController::Progress);
    // Without the hold a fast import could end before the progress delay fires, and there would be
    // no percentages to check.
    test::HoldUntilProgressShows outlastTheDelay(f.window->controller());
    f.window->controller().SetProgressTap(&outlastTheDelay);
    bool imported = false;
    ASSERT_TRUE(f.window->controller().StartImport(song, [&](ImportEnd& end) { imported = end.status.ok(); }).ok());
    // This wait also turns the event loop that the held job thread depends on: the delay's timer
    // fires here. A blocking wait would leave the job stuck until the hold gives up.
    ASSERT_TRUE(test::WaitUntil([&] { return !f.window->controller().busy(); }));
    ASSERT_TRUE(imported);
    ASSERT_FALSE(percents.isEmpty());
    // Starts at -1 so that a first report of 0 passes the strict comparison. A repeated percentage
    // fails it, just as a falling one does.
    int last = -1;
    for (const QList<QVariant>& report : percents) {
        const int percent = report.at(0).toInt();
        EXPECT_GT(percent, last);
        last = percent;
    }
    EXPECT_EQ(last, 100);
    EXPECT_FALSE(f.window->progressDialog()->isVisible());
    // The tap is a local declared after the fixture and so is destroyed before it. The controller
    // must let go of it first, as the fixture's destructor may still close the window.
    f.window->controller().SetProgressTap(nullptr);
}

TEST(ProgressDialog, MarkerTravelsWithTheBar) {
    test::TestApp();
    // Declared before the dialog, so it is destroyed after it and never deletes a child that lives
    // on the stack.
    QWidget owner;
    SProgressDlg progress(&owner);
    // The marker moves 5 pixels for each percent from x = 110: at 50 it stands at 110 + 250 = 360.
    const std::pair<int, int> cases[] = {{0, 110}, {50, 360}, {100, 610}};
    for (const auto& [value, x] : cases) {
        progress.SetProgress(value);
        EXPECT_EQ(progress.markerX(), x) << value;
    }
    EXPECT_EQ(progress.findChild<QLabel*>("ui_txt_tip")->text(), text::T(text::kProgressTip));
}

// Presses a button of the dialog once its modal loop runs.
int RunAndPress(TipDlg& dialog, const char* button) {
    // exec() blocks, so the click is queued beforehand and runs as soon as the modal loop handles
    // events. The dialog is the timer's context, so the lambda cannot run on a destroyed one.
    QTimer::singleShot(0, &dialog, [&dialog, button] { dialog.findChild<QPushButton*>(button)->click(); });
    return dialog.exec();
}

TEST(TipDialog, ItsThreeButtonsReturnOneTwoAndEight) {
    test::TestApp();
    // Plain numbers rather than the kTip constants, so a change to a constant's value shows up
    // here.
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
        // With no button accepting focus, there may be no focus widget; the key then goes to the
        // dialog itself, which passes Enter to its default button.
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
    // Tests one flag only, since the alignment may also carry a vertical part.
    EXPECT_TRUE(single.findChild<QLabel*>("pro_text")->alignment() & Qt::AlignHCenter);

    // The strings go in by position: the text, its three further lines, the OK and Cancel labels,
    // and the title.
    TipDlg four({text::T(text::kNewVersion), text::T(text::kNewVersionLine1), text::T(text::kNewVersionLine2),
                 text::T(text::kNewVersionLine3), text::T(text::kDownloadUpdate), text::T(text::kCancel),
                 text::T(text::kTitleUpdate)});
    // With further lines below it the text is no longer centred.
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
        // A child counts as visible only once its window is shown, and the events let the layout
        // settle before positions are measured.
        dialog.show();
        QCoreApplication::processEvents();
        const auto* ok = dialog.findChild<QPushButton*>("btn_dir_ok");
        const auto* cancel = dialog.findChild<QPushButton*>("btn_dir_cancel");
        EXPECT_TRUE(ok->isVisible());
        EXPECT_EQ(ok->text(), text::T(text::kOk));
        // The Cancel button exists in both kinds of dialog; a notice merely hides it.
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
