/*
 * Drives the insert dialog through its named controls and checks what it asked its actions to do,
 * then tests the spin control by itself. The dialog gets its actions when it is built; here they
 * write into the helper's lists, so nothing is really inserted and no file chooser opens. A test
 * sets the input, presses a button, and then compares the recorded calls with the dialog's choice
 * and closed state.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <fstream>

#include "base/ScopedTempFolder.h"
#include "tests/support/FifoWatchdog.h"
#include "ui/dialogs/InsertAudioDlg.h"
#include "ui/controls/SpinButton.h"
#include "ui/look/Texts.h"

namespace vt::ui {
namespace {

// The dialog shown (not run modally), with actions that record what they were asked to do.
class Dialog {
public:
    // Shown at once because Closed() reads visibility: a dialog that was never shown would look
    // hidden from the start.
    Dialog() : dialog(nullptr, Actions()) { dialog.show(); }

    // The lambdas hold `this`, so they write to this very object, which must stay where it was
    // built.
    InsertAudioActions Actions() {
        InsertAudioActions actions;
        actions.insertSilence = [this](double seconds) { silence.push_back(seconds); };
        actions.startInsertFile = [this](const std::filesystem::path& file) { files.push_back(file); };
        actions.showTip = [this](const QString& text, const QString& title) {
            // Title and text are joined as "title|text", so one comparison covers both.
            tips.push_back((title + u'|' + text).toStdString());
            return 1;
        };
        // Reads `chosen` at the time of the call, so a test may set it after the dialog has been
        // built.
        actions.chooseFile = [this](QWidget*) { return chosen; };
        return actions;
    }

    template <typename T = QWidget>
    T* Child(const char* name) {
        // A missing child is reported by name and returned as null. gtest's ASSERT macros cannot
        // be used in a function that returns a value.
        T* child = dialog.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    void Click(const char* name) { Child<QAbstractButton>(name)->click(); }
    QLineEdit* Length() { return Child<QLineEdit>("edit_spin"); }
    // Being hidden is not enough: the result must also be the dialog's own closing code.
    bool Closed() const { return !dialog.isVisible() && dialog.result() == InsertAudio::kClosed; }

    std::vector<double> silence;
    std::vector<std::filesystem::path> files;
    std::vector<std::string> tips;
    QString chosen;
    // Declared last, so it is built after the lists its actions write to and destroyed before
    // them.
    InsertAudio dialog;
};

TEST(InsertAudio, StartsAtZeroWithSilenceChosenAndTheSpinAttributesOfItsLayout) {
    Dialog d;
    EXPECT_EQ(d.Length()->text().toStdString(), "00:00.00");
    EXPECT_EQ(d.Length()->placeholderText().toStdString(), "00:00.00");
    EXPECT_TRUE(d.Child<QRadioButton>("radio_1")->isChecked());
    // The range and the buddy's name come from the dialog's layout, so a change there fails here.
    auto* spin = d.Child<MySSpinButtonCtrl>("spinButton1");
    EXPECT_EQ(spin->maximum(), 99);
    EXPECT_EQ(spin->minimum(), 0);
    EXPECT_EQ(spin->value(), 0);
    EXPECT_EQ(spin->buddy().toStdString(), "edit_spin");
    EXPECT_EQ(d.dialog.windowTitle().toStdString(), text::kInsertAudioTitle);
}

TEST(InsertAudio, TheArrowsStepTheLengthByOneHundredth) {
    Dialog d;
    // One step up carries into the minutes: 59.99 seconds plus 0.01 is 01:00.00. Two steps down
    // borrow back to 00:59.98.
    d.Length()->setText(QStringLiteral("00:59.99"));
    d.Click("btn_up");
    EXPECT_EQ(d.Length()->text().toStdString(), "01:00.00");
    d.Click("btn_down");
    d.Click("btn_down");
    EXPECT_EQ(d.Length()->text().toStdString(), "00:59.98");
    // At zero a step down changes nothing; the length neither wraps nor turns negative.
    d.Length()->setText(QStringLiteral("00:00.00"));
    d.Click("btn_down");
    EXPECT_EQ(d.Length()->text().toStdString(), "00:00.00");
}

TEST(InsertAudio, OkWithAZeroLengthKeepsTheDialogOpen) {
    Dialog d;
    // The untouched length is zero. OK then inserts nothing and leaves the choice open, so the
    // user can still correct the input.
    d.Click("btn_ok");
    EXPECT_TRUE(d.dialog.isVisible());
    EXPECT_TRUE(d.silence.empty());
    EXPECT_EQ(d.dialog.choice(), InsertAudio::Choice::None);
}

TEST(InsertAudio, OkWithALengthInsertsThatMuchSilenceAndCloses) {
    // OK is the default button: Enter in the length field presses it, though no button takes
    // the keyboard.
    for (const bool byEnter : {false, true}) {
        SCOPED_TRACE(byEnter ? "Enter" : "click");
        // A new dialog for each round, since the one before has closed and holds its choice.
        Dialog d;
        d.Length()->setText(QStringLiteral("00:02.50"));
        if (byEnter) {
            QTest::keyClick(d.Length(), Qt::Key_Return);
        } else {
            d.Click("btn_ok");
        }
        EXPECT_TRUE(d.Closed());
        // 00:02.50 is 2 seconds and 50 hundredths. 2.5 is exact in binary, so comparing the
        // vectors with == is sound. The list also shows that the action ran exactly once.
        EXPECT_EQ(d.silence, std::vector<double>{2.5});
        EXPECT_EQ(d.dialog.choice(), InsertAudio::Choice::Silence);
        EXPECT_DOUBLE_EQ(d.dialog.silenceSeconds(), 2.5);
        for (const QAbstractButton* button : d.dialog.findChildren<QAbstractButton*>()) {
            EXPECT_EQ(button->focusPolicy(), Qt::NoFocus) << button->objectName().toStdString();
        }
    }
}

TEST(InsertAudio, OkWithAFileChecksItsTypeAndExistence) {
    ScopedTempFolder folder("vt-insert");
    const auto song = folder.path() / "song.wav";
    // One byte that is no audio is enough: the dialog goes by the name and the kind of file, not
    // by its contents.
    std::ofstream(song) << "x";
    const auto notes = folder.path() / "notes.txt";
    std::ofstream(notes) << "x";
    const auto pipe = folder.path() / "pipe.mp3";
    // Named like an mp3 so that it passes the type check and reaches the check for a regular file.
    // Opening a pipe for reading can block until a writer comes, which would hang the dialog.
    ASSERT_TRUE(vt::test::MakeFifo(pipe));
    std::filesystem::create_directory(folder.path() / "folder.wav");
    // The four refusals show a tip and keep the dialog open. A missing file with a supported name
    // is different: the dialog closes without a tip and starts nothing. Only the existing song
    // both closes it and starts the insertion.
    struct Case {
        std::filesystem::path path;
        const char* tip;  // null for none
        bool closes;
        bool starts;
    } cases[] = {
        {"", text::kNoFileChosen, false, false},
        {notes, text::kUnsupportedFile, false, false},
        {pipe, text::kNotRegularFile, false, false},
        {folder.path() / "folder.wav", text::kNotRegularFile, false, false},
        {folder.path() / "missing.mp3", nullptr, true, false},
        {song, nullptr, true, true},
    };
    for (const auto& c : cases) {
        Dialog d;
        d.chosen = QString::fromStdString(c.path.string());
        // Switches from silence, the choice a new dialog starts with, to inserting a file.
        d.Child<QRadioButton>("radio_2")->setChecked(true);
        d.Click("btn_select");
        EXPECT_EQ(d.Child<QLineEdit>("edit_select")->text(), d.chosen);
        d.Click("btn_ok");
        const std::string tip = c.tip ? std::string(text::kTitleTip) + "|" + c.tip : std::string();
        // Compares the whole list, so an extra tip fails as well as a missing one.
        EXPECT_EQ(d.tips, c.tip ? std::vector<std::string>{tip} : std::vector<std::string>{}) << c.path;
        EXPECT_EQ(d.Closed(), c.closes) << c.path;
        EXPECT_EQ(d.files, c.starts ? std::vector<std::filesystem::path>{c.path} : std::vector<std::filesystem::path>{})
            << c.path;
        // The choice becomes File only when the insertion was started; for the missing file it
        // does not, although the dialog closed.
        EXPECT_EQ(d.dialog.choice() == InsertAudio::Choice::File, c.starts) << c.path;
    }
}

TEST(InsertAudio, CancelAndEscapeCloseWith8) {
    for (const bool escape : {false, true}) {
        Dialog d;
        // A valid length, so that a cancel that still inserted would leave an entry in `silence`.
        d.Length()->setText(QStringLiteral("00:02.50"));
        if (escape) {
            // QDialog turns the Escape key into this call.
            d.dialog.reject();
        } else {
            d.Click("btn_cancel");
        }
        EXPECT_TRUE(d.Closed());
        EXPECT_TRUE(d.silence.empty());
    }
}

TEST(SpinButton, StepsWithinItsRangeAndWrapsWhenCircular) {
    // The range is 0 to 3. A circular control steps from 3 up to 0 and from 0 down to 3, while a
    // plain one stays at its end. The last two rows step inside the range, where wrapping plays no
    // part.
    struct Case {
        bool circle;
        int start;
        int direction;
        int after;
    } cases[] = {
        {true, 3, +1, 0}, {false, 3, +1, 3}, {true, 0, -1, 3}, {false, 0, -1, 0}, {true, 1, +1, 2}, {true, 1, -1, 0},
    };
    for (const auto& c : cases) {
        // Declared first and so destroyed last: the two children leave it before it could delete
        // them from the stack.
        QWidget parent;
        QLineEdit buddy(&parent);
        buddy.setObjectName(QStringLiteral("edit"));
        MySSpinButtonCtrl spin(&parent);
        // The maximum goes in before the value, so that a start of 3 is already within the range.
        spin.SetAttribute(QStringLiteral("MAX"), QStringLiteral("3"), true);
        spin.SetAttribute(QStringLiteral("circle"), c.circle ? QStringLiteral("1") : QStringLiteral("0"), true);
        spin.SetAttribute(QStringLiteral("buddy"), QStringLiteral("edit"), true);
        spin.SetAttribute(QStringLiteral("value"), QString::number(c.start), true);
        // Attached after the attributes are set, so it counts only the report of the click.
        QSignalSpy reports(&spin, &MySSpinButtonCtrl::spinValueToString);
        (c.direction > 0 ? spin.upButton() : spin.downButton())->click();
        EXPECT_EQ(spin.value(), c.after) << c.circle << " " << c.start << " " << c.direction;
        // One report even when the value stays at its end, as for 3 stepped up without wrapping.
        // The ASSERT also guards the reads at index 0 below.
        ASSERT_EQ(reports.size(), 1);
        EXPECT_EQ(reports.at(0).at(0).toInt(), c.after);
        EXPECT_EQ(reports.at(0).at(1).toString(), QString::number(c.after));
        // The control reports the value; it never writes the buddy's text.
        EXPECT_TRUE(buddy.text().isEmpty());
    }
}

TEST(SpinButton, TheButtonsShareTheHeightTopAndBottom) {
    MySSpinButtonCtrl spin;
    // A height of 30 splits into two halves of 15, the lower one starting at y = 15.
    spin.resize(16, 30);
    spin.show();
    EXPECT_EQ(spin.upButton()->geometry(), QRect(0, 0, 16, 15));
    EXPECT_EQ(spin.downButton()->geometry(), QRect(0, 15, 16, 15));
    EXPECT_EQ(spin.upButton()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(spin.sizeHint().width(), 16);
}

}  // namespace
}  // namespace vt::ui
