// The selection from the keyboard: times typed into the selection texts, the arrows, Shift+click,
// and what assistive technology is told of every control and of the selection.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>
#include <QTranslator>

#include <cmath>
#include <string_view>

#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/controls/Accessibility.h"
#include "ui/dialogs/InsertAudioDlg.h"
#include "ui/look/Language.h"
#include "ui/dialogs/ProgressDlg.h"
#include "ui/look/Texts.h"
#include "ui/dialogs/TipDlg.h"
#include "ui/dialogs/UserDialogs.h"
#include "ui/dialogs/WechatDlg.h"
#include "ui/track/TrackTime.h"

namespace vt::ui {
namespace {

constexpr int kRate = 44100;

double AtFrame(double seconds) { return std::round(seconds * kRate) / kRate; }

class SelectionInputTest : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        media_ = new ScopedTempFolder("vt-selection-media");
        ASSERT_TRUE(vt::test::MakeTone(media_->path() / "tone.wav", kRate, 2, 12.0));
    }
    static void TearDownTestSuite() {
        delete media_;
        media_ = nullptr;
    }

    // A window with the 12 s tone open on the editor page, shown and active.
    void SetUp() override {
        f_ = std::make_unique<test::WindowFixture>();
        f_->window->OnFilesDropped({QString::fromStdString((media_->path() / "tone.wav").string())});
        f_->window->WaitForJobs();
        ASSERT_TRUE(f_->session.hasFile());
        f_->window->show();
        f_->window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f_->window.get()));
    }
    void TearDown() override { f_.reset(); }

    test::WindowFixture& f() { return *f_; }
    QLabel* label(const char* name) { return f().window->findChild<QLabel*>(QString::fromLatin1(name)); }
    Selection selection() { return f().panel->model().selection(); }
    // One pixel's time at the current zoom, snapped to a frame as the steps are.
    double pixel() { return f().panel->Scale().SecondsAt(1); }

    static ScopedTempFolder* media_;
    std::unique_ptr<test::WindowFixture> f_;
};

ScopedTempFolder* SelectionInputTest::media_ = nullptr;

enum class Finish { Enter, Escape, FocusOut };

// Click the text, type, finish: what was taken shows and is the selection, in whole frames;
// what was not leaves both as they were and says why.
TEST_F(SelectionInputTest, TypedTimesAreTakenOrRefusedWithTheirReason) {
    struct Row {
        const char* what;
        const char* text;  // the label typed into
        const char* typed;
        Finish finish;
        Selection after;
        const char* refusal;  // the reason shown, or null
    } rows[] = {
        {"a start", "start_time", "00:02.5", Finish::Enter, {2.5, 4}, nullptr},
        {"thousandths, to the nearest frame", "start_time", "0:02.345", Finish::Enter, {103'415.0 / kRate, 4}, nullptr},
        {"an end, by leaving the field", "end_time", "7", Finish::FocusOut, {1, 7}, nullptr},
        {"a length", "sele_time", "00:00.250", Finish::Enter, {1, 1.25}, nullptr},
        {"a start after the end", "start_time", "00:09", Finish::Enter, {9, 9}, nullptr},
        {"Escape keeps the selection", "start_time", "3", Finish::Escape, {1, 4}, nullptr},
        {"past the end", "end_time", "00:12.001", Finish::Enter, {1, 4}, text::kTypedTimePastEnd},
        {"a length past the end", "sele_time", "11.5", Finish::Enter, {1, 4}, text::kTypedTimePastEnd},
        {"seconds past a minute", "start_time", "0:61", Finish::Enter, {1, 4}, text::kTypedTimeSecondsPastMinute},
        {"negative", "end_time", "-2", Finish::Enter, {1, 4}, text::kTypedTimeNegative},
        {"malformed", "end_time", "1:02.3456", Finish::Enter, {1, 4}, text::kTypedTimeMalformed},
        {"malformed, by leaving the field", "start_time", "two", Finish::FocusOut, {1, 4}, text::kTypedTimeMalformed},
    };
    SelectionTimeEdits* edits = f().panel->timeEdits();
    ASSERT_NE(edits, nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        f().panel->model().ShowSelection({1, 4});
        QLabel* text = label(row.text);
        ASSERT_NE(text, nullptr);
        const QString before = text->text();
        QTest::mouseClick(text, Qt::LeftButton);
        QLineEdit* field = edits->openField();
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(test::WaitUntil([&] { return field->hasFocus(); }));
        // It opens on the exact time of the selection 1 s to 4 s, not the shortened text.
        const QString exact = QString::fromLatin1(row.text == std::string_view("start_time") ? "00:01.000"
                                                  : row.text == std::string_view("end_time") ? "00:04.000"
                                                                                              : "00:03.000");
        EXPECT_EQ(field->text(), exact);
        QTest::keyClicks(field, QString::fromUtf8(row.typed));  // the text was selected: typing replaces it
        switch (row.finish) {
            case Finish::Enter: QTest::keyClick(field, Qt::Key_Return); break;
            case Finish::Escape: QTest::keyClick(field, Qt::Key_Escape); break;
            case Finish::FocusOut: f().control("txt_outpath")->setFocus(); break;
        }
        EXPECT_EQ(edits->openField(), nullptr);
        EXPECT_EQ(selection(), row.after) << selection().start << " to " << selection().end;
        const Selection s = selection();
        const QString shown = s.end > s.start ? FormatSeconds(s.start) : FormatSeconds(s.end);
        EXPECT_EQ(label("start_time")->text(), shown);
        if (row.refusal) {
            EXPECT_TRUE(edits->lastRefusal().startsWith(text::T(row.refusal).section(u'%', 0, 0)))
                << edits->lastRefusal().toStdString();
            EXPECT_EQ(text->text(), before);
        } else {
            EXPECT_TRUE(edits->lastRefusal().isEmpty()) << edits->lastRefusal().toStdString();
        }
    }
}

// The point of typing: a cut placed to the thousandth removes exactly those frames.
TEST_F(SelectionInputTest, ACutTypedToTheThousandthRemovesThoseFrames) {
    f().panel->model().ShowSelection({0, 0});
    SelectionTimeEdits* edits = f().panel->timeEdits();
    for (const auto& [which, typed] : {std::pair{"end_time", "0:03.000"}, std::pair{"start_time", "0:01.002"}}) {
        QTest::mouseClick(label(which), Qt::LeftButton);
        ASSERT_NE(edits->openField(), nullptr);
        QTest::keyClicks(edits->openField(), QString::fromLatin1(typed));
        QTest::keyClick(edits->openField(), Qt::Key_Return);
    }
    ASSERT_EQ(f().window->OnCommand("delete"), CMainDlg::Route::Ran);
    f().window->WaitForJobs();
    // 1.002 s is frame 44,188.2: the cut runs from frame 44,188 to 132,300.
    EXPECT_EQ(f().session.GetCurrentFrames(), 12 * kRate - (3 * kRate - 44'188));
}

// Times typed to the millisecond stay readable: the texts keep "mm:ss.hh", while the field
// reopens on the exact time, the tip leads with it, and assistive technology reads each time as
// an editable text field named as its label, holding the exact time, and the track's
// description carries it too.
TEST_F(SelectionInputTest, TypedMillisecondsStayVisibleToTheFieldTheTipAndAssistiveTechnology) {
    f().panel->model().ShowSelection({0, 0});
    SelectionTimeEdits* edits = f().panel->timeEdits();
    for (const auto& [which, typed] : {std::pair{"start_time", "0:02.345"}, std::pair{"sele_time", "1.234"}}) {
        QTest::mouseClick(label(which), Qt::LeftButton);
        ASSERT_NE(edits->openField(), nullptr);
        QTest::keyClicks(edits->openField(), QString::fromLatin1(typed));
        QTest::keyClick(edits->openField(), Qt::Key_Return);
        ASSERT_TRUE(edits->lastRefusal().isEmpty()) << edits->lastRefusal().toStdString();
    }
    struct Row {
        const char* text;
        const char* shown;
        const char* exact;
        const char* name;
    } rows[] = {
        {"start_time", "00:02.34", "00:02.345", text::kLabelStartTime},
        {"end_time", "00:03.57", "00:03.579", text::kLabelEndTime},
        {"sele_time", "00:01.23", "00:01.234", text::kLabelLengthTime},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        QLabel* time = label(row.text);
        const QString exact = QString::fromLatin1(row.exact);
        EXPECT_EQ(time->text(), QString::fromLatin1(row.shown));
        EXPECT_TRUE(time->toolTip().startsWith(exact + u'\n')) << time->toolTip().toStdString();

        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(time);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), QAccessible::EditableText);
        EXPECT_EQ(a->text(QAccessible::Name), text::T(row.name));
        EXPECT_EQ(a->text(QAccessible::Value), exact);
        EXPECT_TRUE(a->state().editable);
        EXPECT_TRUE(a->state().focusable);
        QAccessibleTextInterface* t = a->textInterface();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->text(0, t->characterCount()), exact);
        EXPECT_NE(a->editableTextInterface(), nullptr);

        QTest::mouseClick(time, Qt::LeftButton);
        ASSERT_NE(edits->openField(), nullptr);
        EXPECT_EQ(edits->openField()->text(), exact);
        // Closing on the exact time unchanged changes nothing.
        QTest::keyClick(edits->openField(), Qt::Key_Return);
        EXPECT_EQ(selection(), (Selection{103'415.0 / kRate, (103'415.0 + 54'419) / kRate}));
    }
    const QString description = QAccessible::queryAccessibleInterface(f().panel->track())->text(QAccessible::Description);
    EXPECT_EQ(description, text::T(text::kTrackSelection)
                               .arg(QStringLiteral("00:02.345"), QStringLiteral("00:03.579"), QStringLiteral("00:01.234")));

    // Reached by Tab and opened with Enter, a field is left by Tab for the next time.
    label("start_time")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(label("start_time"), Qt::Key_Return);
    ASSERT_NE(edits->openField(), nullptr);
    QTest::keyClick(edits->openField(), Qt::Key_Tab);
    EXPECT_EQ(edits->openField(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), label("end_time"));

    // A screen reader writes a time into the end field: taken as if typed; a wrong one is
    // refused with its reason.
    QAccessibleEditableTextInterface* end = QAccessible::queryAccessibleInterface(label("end_time"))->editableTextInterface();
    ASSERT_NE(end, nullptr);
    end->replaceText(0, 9, QStringLiteral("0:05.5"));
    EXPECT_EQ(selection(), (Selection{103'415.0 / kRate, 5.5}));
    end->replaceText(0, 9, QStringLiteral("0:75"));
    EXPECT_EQ(edits->lastRefusal(), text::T(text::kTypedTimeSecondsPastMinute));
    EXPECT_EQ(selection(), (Selection{103'415.0 / kRate, 5.5}));
}

// A refused time's reason shows below the three times, hiding none of them.
TEST_F(SelectionInputTest, TheReasonForARefusedTimeHidesNoTime) {
    // The times well inside the screen, so that the tip goes where it is put.
    const QRect screen = f().window->screen()->geometry();
    f().window->move(f().window->x() - label("start_time")->mapToGlobal(QPoint(0, 0)).x() + screen.width() / 2, 0);
    f().panel->model().ShowSelection({1, 4});
    SelectionTimeEdits* edits = f().panel->timeEdits();
    for (const char* which : {"start_time", "end_time"}) {
        SCOPED_TRACE(which);
        QTest::mouseClick(label(which), Qt::LeftButton);
        ASSERT_NE(edits->openField(), nullptr);
        QTest::keyClicks(edits->openField(), QStringLiteral("0:20"));
        QTest::keyClick(edits->openField(), Qt::Key_Return);
        ASSERT_FALSE(edits->lastRefusal().isEmpty());
        QWidget* tip = nullptr;
        ASSERT_TRUE(test::WaitUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->inherits("QTipLabel") && w->isVisible()) tip = w;
            }
            return tip != nullptr;
        }));
        const QRect tipArea(tip->mapToGlobal(QPoint(0, 0)), tip->size());
        for (const char* time : {"start_time", "end_time", "sele_time"}) {
            const QRect timeArea(label(time)->mapToGlobal(QPoint(0, 0)), label(time)->size());
            EXPECT_FALSE(tipArea.intersects(timeArea)) << time;
        }
        tip->hide();
    }
}

// The arrows step the cursor by one pixel's time (Ctrl: a second); with Shift the selection's
// moving edge; Shift+click extends to the click. The rows run in order.
TEST_F(SelectionInputTest, ArrowsAndShiftClickMoveTheCursorAndTheSelection) {
    const double px = pixel();
    ASSERT_GT(px, 0);
    f().panel->model().ShowSelection({5, 5});
    struct Row {
        const char* what;
        QKeyCombination key;
        Selection after;
    } rows[] = {
        {"Right", QKeyCombination(Qt::Key_Right), {AtFrame(5 + px), AtFrame(5 + px)}},
        {"Left", QKeyCombination(Qt::Key_Left), {5, 5}},
        {"Ctrl+Right", Qt::CTRL | Qt::Key_Right, {6, 6}},
        {"Ctrl+Left", Qt::CTRL | Qt::Key_Left, {5, 5}},
        {"Shift+Right", Qt::SHIFT | Qt::Key_Right, {5, AtFrame(5 + px)}},
        {"Ctrl+Shift+Right", Qt::CTRL | Qt::SHIFT | Qt::Key_Right, {5, AtFrame(AtFrame(5 + px) + 1)}},
        {"Left collapses onto the start", QKeyCombination(Qt::Key_Left), {5, 5}},
        {"Ctrl+Shift+Left", Qt::CTRL | Qt::SHIFT | Qt::Key_Left, {4, 5}},
        {"Shift+Left moves the start further", Qt::SHIFT | Qt::Key_Left, {AtFrame(4 - px), 5}},
        {"Home", QKeyCombination(Qt::Key_Home), {0, 0}},
        {"Left stops at the start", QKeyCombination(Qt::Key_Left), {0, 0}},
    };
    for (const Row& row : rows) {
        QTest::keyClick(f().window.get(), row.key.key(), row.key.keyboardModifiers());
        EXPECT_EQ(selection(), row.after) << row.what << ": " << selection().start << " to " << selection().end;
    }

    // Shift+click right of a cursor selects up to the click; Shift+click left of the
    // selection moves its start there.
    SAudioTrack* track = f().panel->track();
    const TrackScale scale = f().panel->Scale();
    f().panel->model().ShowSelection({3, 3});
    const int right = scale.XOf(6.0);
    QTest::mouseClick(track, Qt::LeftButton, Qt::ShiftModifier, QPoint(right, track->height() / 2));
    EXPECT_EQ(selection(), (Selection{3, AtFrame(scale.SecondsAt(right))}));
    const int left = scale.XOf(1.0);
    QTest::mouseClick(track, Qt::LeftButton, Qt::ShiftModifier, QPoint(left, track->height() / 2));
    EXPECT_EQ(selection(), (Selection{AtFrame(scale.SecondsAt(left)), AtFrame(scale.SecondsAt(right))}));

    // A text field has the keyboard: the arrows are its own.
    f().panel->model().ShowSelection({5, 5});
    f().control("txt_outpath")->setFocus();
    QTest::keyClick(f().control("txt_outpath"), Qt::Key_Right);
    EXPECT_EQ(selection(), (Selection{5, 5}));
}

bool HasChinese(const QString& s) {
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    return han.match(s).hasMatch();
}

// What is wrong with the accessible texts of the visible controls of `root` (and of `extra`):
// a control without a name or description, a description other than its tooltip (or, for a
// button whose label says all, its label), Chinese in English. `checked` gets the names of the controls looked at.
QStringList AccessibleFaults(QWidget* root, bool english, QStringList& checked, QWidget* extra = nullptr) {
    QStringList faults;
    QList<QWidget*> controls;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (w->isVisible() && IsControl(w)) controls << w;
    }
    if (extra) controls << extra;
    for (QWidget* w : controls) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        if (!a) {
            faults << w->objectName() + QStringLiteral(": no accessible interface");
            continue;
        }
        const QString name = a->text(QAccessible::Name);
        const QString description = a->text(QAccessible::Description);
        checked << w->objectName();
        if (name.isEmpty() || description.isEmpty())
            faults << w->objectName() + QStringLiteral(" (%1): name \"%2\", description \"%3\"")
                                            .arg(QString::fromLatin1(w->metaObject()->className()), name, description);
        if (english && (HasChinese(name) || HasChinese(description)))
            faults << w->objectName() + QStringLiteral(": still Chinese: %1 / %2").arg(name, description);
        if (w != extra && description != (w->toolTip().isEmpty() ? name : w->toolTip()))
            faults << w->objectName() + QStringLiteral(": description is neither the tooltip nor, without one, the name");
    }
    return faults;
}

// Every visible control of either page and of the dialogs has an accessible name and a
// description (its tooltip) in the window's language; a tooltip that changes takes them along;
// the track tells the cursor and the selection.
TEST(Accessibility, EveryControlIsNamedAndDescribedInBothLanguages) {
    QApplication& app = test::TestApp();
    const ScopedTempFolder media("vt-a11y-media");
    ASSERT_TRUE(vt::test::MakeTone(media.path() / "tone.wav", 8000, 1, 2.0));
    for (const UiLanguage language : {UiLanguage::Chinese, UiLanguage::English}) {
        SCOPED_TRACE(language == UiLanguage::English ? "English" : "Chinese");
        ASSERT_TRUE(InstallTranslations(app, language));
        {
            test::WindowFixture f;
            f.window->show();
            auto* pages = f.window->findChild<QStackedWidget*>(QStringLiteral("tab_main"));
            ASSERT_NE(pages, nullptr);
            for (int page = 0; page < 2; ++page) {
                if (page == 1) {
                    f.window->OnFilesDropped({QString::fromStdString((media.path() / "tone.wav").string())});
                    f.window->WaitForJobs();
                }
                ASSERT_EQ(pages->currentIndex(), page);
                QStringList checked;
                const QStringList faults = AccessibleFaults(f.window.get(), language == UiLanguage::English, checked,
                                                            f.panel->track());
                EXPECT_TRUE(faults.isEmpty()) << "page " << page << ":\n  " << faults.join(QStringLiteral("\n  ")).toStdString();
                // The pages hold their controls: a check of nothing would pass.
                EXPECT_TRUE(checked.contains(f.button(page == 0 ? "open_file_on_drop_page" : "cut")->objectName()))
                    << checked.join(u' ').toStdString();
                EXPECT_GE(checked.size(), page == 0 ? 8 : 25) << checked.join(u' ').toStdString();
            }

            // The dialogs.
            InsertAudio insert(f.window.get());
            TipDlg tip(Notice(text::kUnsupportedFile), f.window.get());
            SProgressDlg progress(f.window.get());
            auto* wechat = new WechatDlg(f.window.get(), nullptr);
            for (QDialog* dialog : std::initializer_list<QDialog*>{&insert, &tip, &progress, wechat}) {
                dialog->show();
                QStringList checked;
                const QStringList faults = AccessibleFaults(dialog, language == UiLanguage::English, checked);
                EXPECT_TRUE(faults.isEmpty()) << dialog->objectName().toStdString() << ":\n  "
                                              << faults.join(QStringLiteral("\n  ")).toStdString();
                EXPECT_FALSE(checked.isEmpty()) << dialog->objectName().toStdString();
                dialog->hide();
            }
            wechat->close();
            // The progress dialog and its bar, which have no tips, are named.
            EXPECT_EQ(QAccessible::queryAccessibleInterface(&progress)->text(QAccessible::Name), text::T(text::kProgressTitle));
            QWidget* bar = progress.findChild<QWidget*>(QStringLiteral("ui_progress"));
            ASSERT_NE(bar, nullptr);
            EXPECT_EQ(QAccessible::queryAccessibleInterface(bar)->text(QAccessible::Name), text::T(text::kProgressBarName));
            EXPECT_EQ(HasChinese(text::T(text::kProgressBarName)), language == UiLanguage::Chinese);

            // A tooltip that changes later takes the description along.
            QWidget* play = f.button("play");
            play->setToolTip(QStringLiteral("x (Space)"));
            EXPECT_EQ(QAccessible::queryAccessibleInterface(play)->text(QAccessible::Description), QStringLiteral("x (Space)"));

                    // The track tells the cursor, then the selection, to the millisecond.
            QAccessibleInterface* track = QAccessible::queryAccessibleInterface(f.panel->track());
            f.panel->model().ShowSelection({0.5, 0.5});
            EXPECT_EQ(track->text(QAccessible::Description), text::T(text::kTrackCursor).arg(QStringLiteral("00:00.500")));
            f.panel->model().ShowSelection({0.5, 1.257});
            EXPECT_EQ(track->text(QAccessible::Description),
                      text::T(text::kTrackSelection)
                          .arg(QStringLiteral("00:00.500"), QStringLiteral("00:01.257"), QStringLiteral("00:00.757")));
        }
        qDeleteAll(app.findChildren<QTranslator*>());
    }
}

}  // namespace
}  // namespace vt::ui
