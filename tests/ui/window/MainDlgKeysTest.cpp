// The window's keys, the wheel, and the questions before unexported work is thrown away.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTranslator>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <functional>

#include "base/FileHelpers.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/look/Language.h"
#include "ui/look/Skin.h"
#include "ui/look/Texts.h"
#include "ui/window/TabOrder.h"

namespace vt::ui {
namespace {

using Route = CMainDlg::Route;

class MainDlgKeysTest : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        media_ = new ScopedTempFolder("vt-keys-media");
        ASSERT_TRUE(vt::test::MakeTone(media_->path() / "tone.wav", 44100, 2, 12.0));
    }
    static void TearDownTestSuite() {
        delete media_;
        media_ = nullptr;
    }

    void SetUp() override { OpenFreshWindow(); }

    // A new window over a new session with the tone open, shown and active.
    void OpenFreshWindow() {
        lease.Release();
        owned_.reset();
        owned_ = std::make_unique<test::WindowFixture>();
        f().window->OnFilesDropped({QString::fromStdString((media_->path() / "tone.wav").string())});
        f().window->WaitForJobs();
        ASSERT_TRUE(f().session.hasFile());
        f().window->show();
        f().window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f().window.get()));
    }
    test::WindowFixture& f() { return *owned_; }
    void TearDown() override {
        lease.Release();
        owned_.reset();
    }

    // Exports into a private folder and answers the notice; the edits count as exported then.
    void Export() {
        f().window->findChild<QRadioButton*>("radio_custom")->setChecked(true);
        qobject_cast<QLineEdit*>(f().control("txt_outpath"))->setText(QString::fromStdString(out_.path().string()));
        f().dialogs.tipAnswers = {kTipCancel};
        ASSERT_EQ(f().window->OnCommand("export"), Route::Ran);
        f().window->WaitForJobs();
        ASSERT_EQ(f().dialogs.TipTexts().back(), text::T(text::kExportDone));
        f().dialogs.tips.clear();
    }

    void Edit() {
        ASSERT_EQ(f().window->OnCommand("fade_in"), Route::Ran);
        f().window->WaitForJobs();
    }

    std::int64_t ClipboardBytes() { return GetFileSize64(f().session.ClipboardPath()); }

    static ScopedTempFolder* media_;
    ScopedTempFolder out_{"vt-keys-out"};
    std::unique_ptr<test::WindowFixture> owned_;
    ActivityLease lease;
};

ScopedTempFolder* MainDlgKeysTest::media_ = nullptr;

constexpr std::int64_t kSecondBytes = 44100 * 2 * 2;

struct KeyRow {
    const char* name;
    QKeyCombination key;
    std::function<void(MainDlgKeysTest&)> arrange;
    std::function<void(MainDlgKeysTest&)> check;
};

// Each key runs its command of the command table; where the button would be refused
// or is disabled, or a text field has the keyboard, the key does nothing. The rows run in
// order on one 12 s file.
TEST_F(MainDlgKeysTest, KeysRunTheirCommandsAndNothingWhereTheButtonWouldNot) {
    const auto select = [](double start, double end) {
        return [start, end](MainDlgKeysTest& t) { t.f().panel->model().ShowSelection({start, end}); };
    };
    const auto nothing = [](MainDlgKeysTest&) {};
    const KeyRow rows[] = {
        {"Ctrl+C copies", Qt::CTRL | Qt::Key_C, select(0, 2),
         [](MainDlgKeysTest& t) { EXPECT_EQ(t.ClipboardBytes(), 2 * kSecondBytes); }},
        {"Ctrl+X cuts", Qt::CTRL | Qt::Key_X, select(1, 2),
         [](MainDlgKeysTest& t) {
             EXPECT_NEAR(t.f().session.GetCurrentDuration(), 11.0, 1e-9);
             EXPECT_EQ(t.ClipboardBytes(), kSecondBytes);
             EXPECT_EQ(t.f().panel->model().selection(), (Selection{1.0, 1.0}));
         }},
        {"Delete removes the selection and leaves the clipboard", Qt::Key_Delete, select(0, 3),
         [](MainDlgKeysTest& t) {
             EXPECT_NEAR(t.f().session.GetCurrentDuration(), 8.0, 1e-9);
             EXPECT_EQ(t.ClipboardBytes(), kSecondBytes);
             EXPECT_EQ(t.f().panel->model().selection(), (Selection{0.0, 0.0}));
         }},
        {"Ctrl+V pastes", Qt::CTRL | Qt::Key_V, select(0, 0),
         [](MainDlgKeysTest& t) { EXPECT_NEAR(t.f().session.GetCurrentDuration(), 9.0, 1e-9); }},
        {"Ctrl+Z undoes", Qt::CTRL | Qt::Key_Z, nothing,
         [](MainDlgKeysTest& t) { EXPECT_EQ(t.f().session.historyIndex(), 2); }},
        {"Ctrl+Shift+Z redoes", Qt::CTRL | Qt::SHIFT | Qt::Key_Z, nothing,
         [](MainDlgKeysTest& t) { EXPECT_EQ(t.f().session.historyIndex(), 3); }},
        {"Ctrl+Y redoes", Qt::CTRL | Qt::Key_Y,
         [](MainDlgKeysTest& t) { ASSERT_TRUE(t.f().session.Undo()); },
         [](MainDlgKeysTest& t) { EXPECT_EQ(t.f().session.historyIndex(), 3); }},
        {"End puts the cursor at the end", Qt::Key_End, select(1, 2),
         [](MainDlgKeysTest& t) { EXPECT_EQ(t.f().panel->model().selection(), (Selection{9.0, 9.0})); }},
        {"Home puts the cursor at the start", Qt::Key_Home, nothing,
         [](MainDlgKeysTest& t) { EXPECT_EQ(t.f().panel->model().selection(), (Selection{0.0, 0.0})); }},
        {"Ctrl+= zooms in", Qt::CTRL | Qt::Key_Equal, nothing,
         [](MainDlgKeysTest& t) { EXPECT_FALSE(t.f().panel->AtFit()); }},
        {"Ctrl+- zooms out", Qt::CTRL | Qt::Key_Minus, nothing,
         [](MainDlgKeysTest& t) { EXPECT_TRUE(t.f().panel->AtFit()); }},
        {"Ctrl+F zooms to the selection", Qt::CTRL | Qt::Key_F, select(1, 2),
         [](MainDlgKeysTest& t) {
             const TrackView& view = *t.f().panel;
             EXPECT_NEAR(view.Scale().SecondsAt(view.ScrollX()), 1.0, view.Scale().SecondsAt(2));
             EXPECT_NEAR(view.Scale().SecondsAt(view.ScrollX() + view.VisibleWidth()), 2.0, view.Scale().SecondsAt(2));
         }},
        {"Ctrl+0 fits", Qt::CTRL | Qt::Key_0, nothing,
         [](MainDlgKeysTest& t) {
             const TrackView& view = *t.f().panel;
             EXPECT_TRUE(view.AtFit());
             EXPECT_EQ(view.ScrollX(), 0);
             EXPECT_EQ(view.Scale().XOf(t.f().session.GetCurrentDuration()), view.VisibleWidth());
         }},
        {"Ctrl+A selects everything", Qt::CTRL | Qt::Key_A, nothing,
         [](MainDlgKeysTest& t) { EXPECT_EQ(t.f().panel->model().selection(), (Selection{0.0, 9.0})); }},
        // Refused or disabled: nothing changes.
        {"Ctrl+X while exporting", Qt::CTRL | Qt::Key_X,
         [](MainDlgKeysTest& t) { t.lease = t.f().session.TakeActivity(Activity::Exporting); },
         [](MainDlgKeysTest& t) {
             EXPECT_NEAR(t.f().session.GetCurrentDuration(), 9.0, 1e-9);
             t.lease.Release();
         }},
        {"Delete while the edit group is off", Qt::Key_Delete,
         [](MainDlgKeysTest& t) { t.f().window->HoldCommands(kHeldByPlayback, true); },
         [](MainDlgKeysTest& t) {
             EXPECT_NEAR(t.f().session.GetCurrentDuration(), 9.0, 1e-9);
             t.f().window->HoldCommands(kHeldByPlayback, false);
         }},
        {"Ctrl+Z while the output folder field has the keyboard", Qt::CTRL | Qt::Key_Z,
         [](MainDlgKeysTest& t) {
             t.f().control("txt_outpath")->setFocus();
             ASSERT_EQ(QApplication::focusWidget(), t.f().control("txt_outpath"));
         },
         [](MainDlgKeysTest& t) { EXPECT_EQ(t.f().session.historyIndex(), 3); }},
        {"Delete in the output folder field", Qt::Key_Delete, nothing,
         [](MainDlgKeysTest& t) {
             EXPECT_NEAR(t.f().session.GetCurrentDuration(), 9.0, 1e-9);
             t.f().control("audiotrack")->setFocus();
         }},
        {"Ctrl+E exports", Qt::CTRL | Qt::Key_E,
         [](MainDlgKeysTest& t) {
             t.f().window->findChild<QRadioButton*>("radio_custom")->setChecked(true);
             qobject_cast<QLineEdit*>(t.f().control("txt_outpath"))->setText(QString::fromStdString(t.out_.path().string()));
         },
         [](MainDlgKeysTest& t) {
             EXPECT_EQ(t.f().session.activity(), Activity::Exporting);
             t.f().window->WaitForJobs();
             EXPECT_EQ(t.f().dialogs.TipTexts().back(), text::T(text::kExportDone));
         }},
        {"Ctrl+O opens a file", Qt::CTRL | Qt::Key_O, [](MainDlgKeysTest& t) { t.f().dialogs.tipAnswers = {kTipOk}; },
         [](MainDlgKeysTest& t) { EXPECT_EQ(t.f().dialogs.fileChoices, 1); }},
    };
    for (const KeyRow& row : rows) {
        SCOPED_TRACE(row.name);
        row.arrange(*this);
        QTest::keyClick(f().window.get(), row.key.key(), row.key.keyboardModifiers());
        // An edit's outcome shows when its job ends.
        if (f().session.activity() == Activity::Editing) f().window->WaitForJobs();
        row.check(*this);
    }
}

// The tips name the keys; assistive technology names each button by its label or, without
// one, by its tip without the key, and describes it by the whole tip.
TEST_F(MainDlgKeysTest, TipsNameTheKeysAndAccessibleNamesLeaveThemOut) {
    const struct {
        const char* command;
        const char* tip;
        const char* accessibleName;
    } rows[] = {
        {"cut", "剪切 (Ctrl+X)", "剪切"},
        {"undo", "撤销 (Ctrl+Z)", "撤销"},
        {"play", "播放 (Space)", "播放"},
        {"export", "导出 (Ctrl+E)", "导出"},
        {"clear", "关闭当前文件，回到首页 (Ctrl+W)", "清除音频"},
        // The zoom buttons name the two zooms without a button of their own.
        {"zoom_in", "放大 (Ctrl+=)\n放大到选区 (Ctrl+F)", "放大"},
        {"zoom_out", "缩小 (Ctrl+-)\n显示全部 (Ctrl+0)", "缩小"},
        {"loop", "循环播放 (L)", "循环播放"},
        {"select_all", "全选 (Ctrl+A)", "全选"},
        {"open_file_on_drop_page", "添加要编辑的音频或视频文件", "添加要编辑的音频或视频文件"},
        {"minimize", "最小化", "最小化"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        const QWidget* button = f().button(row.command);
        EXPECT_EQ(button->toolTip().toStdString(), row.tip);
        EXPECT_EQ(button->accessibleName().toStdString(), row.accessibleName);
        EXPECT_EQ(button->accessibleDescription().toStdString(), row.tip);
    }
}

enum class Act { CloseButton, WindowManagerClose, Clear, Open };

struct DiscardRow {
    const char* name;
    Act act;
    std::function<void(MainDlgKeysTest&)> arrange;
    const char* question;  // null: nothing is asked
    int answer;
    bool goesAhead;
};

// Closing, clearing and opening another file ask first while edits were not exported since
// the last one, and closing asks during an export.
TEST_F(MainDlgKeysTest, ThrowingAwayUnexportedWorkAsksFirst) {
    const auto nothing = [](MainDlgKeysTest&) {};
    const auto edited = [](MainDlgKeysTest& t) {
        t.f().panel->model().ShowSelection({1.0, 2.0});
        t.Edit();
    };
    const DiscardRow rows[] = {
        {"close without edits", Act::CloseButton, nothing, nullptr, kTipCancel, true},
        {"close with an edit, declined", Act::CloseButton, edited, text::kDiscardEditsOnClose, kTipCancel, false},
        {"close with an edit, agreed", Act::CloseButton, edited, text::kDiscardEditsOnClose, kTipOk, true},
        {"the window manager's close, declined", Act::WindowManagerClose, edited, text::kDiscardEditsOnClose,
         kTipClosed, false},
        {"close after the edit was exported", Act::CloseButton,
         [](MainDlgKeysTest& t) {
             t.f().panel->model().ShowSelection({1.0, 2.0});
             t.Edit();
             t.Export();
         },
         nullptr, kTipCancel, true},
        // Back at the source: nothing unexported is lost.
        {"close after an edit, an export and an undo to the source", Act::CloseButton,
         [](MainDlgKeysTest& t) {
             t.f().panel->model().ShowSelection({1.0, 2.0});
             t.Edit();
             t.Export();
             ASSERT_EQ(t.f().window->OnCommand("undo"), Route::Ran);
         },
         nullptr, kTipCancel, true},
        {"close after an edit that replaced the exported version", Act::CloseButton,
         [](MainDlgKeysTest& t) {
             t.f().panel->model().ShowSelection({1.0, 2.0});
             t.Edit();
             t.Export();
             ASSERT_EQ(t.f().window->OnCommand("undo"), Route::Ran);
             t.Edit();  // the same place in the history, other audio
         },
         text::kDiscardEditsOnClose, kTipCancel, false},
        {"close during an export, declined", Act::CloseButton,
         [](MainDlgKeysTest& t) { t.lease = t.f().session.TakeActivity(Activity::Exporting); },
         text::kCloseDuringExport, kTipCancel, false},
        {"clear with an edit, declined", Act::Clear, edited, text::kDiscardEditsOnClear, kTipCancel, false},
        {"clear with an edit, agreed", Act::Clear, edited, text::kDiscardEditsOnClear, kTipOk, true},
        {"clear without edits", Act::Clear, nothing, nullptr, kTipCancel, true},
        {"open another file with an edit, declined", Act::Open, edited, text::kDiscardEditsOnOpen, kTipCancel,
         false},
    };
    for (const DiscardRow& row : rows) {
        SCOPED_TRACE(row.name);
        OpenFreshWindow();
        row.arrange(*this);
        f().dialogs.tips.clear();
        f().dialogs.tipAnswers = {row.answer};
        switch (row.act) {
            case Act::CloseButton:
                f().window->OnCommand("close");
                break;
            case Act::WindowManagerClose:
                f().window->close();
                break;
            case Act::Clear:
                f().window->OnCommand("clear");
                break;
            case Act::Open:
                // The file is chosen before the question.
                f().dialogs.fileToChoose = QString::fromStdString((media_->path() / "tone.wav").string());
                f().window->OnCommand("open_file");
                break;
        }
        const QStringList expectAsked = row.question ? QStringList{text::T(row.question)} : QStringList{};
        EXPECT_EQ(f().dialogs.TipTexts(), expectAsked);
        if (row.act == Act::Clear || row.act == Act::Open) {
            EXPECT_EQ(f().session.hasFile(), !row.goesAhead);
        } else {
            EXPECT_EQ(f().window->closed(), row.goesAhead);
            EXPECT_EQ(f().window->isVisible(), !row.goesAhead);
        }
    }
}

// A wheel event of `angle` at `local` in `target`.
void Wheel(QWidget* target, QPoint local, QPoint angle, Qt::KeyboardModifiers keys) {
    const QPointF global = target->mapToGlobal(QPointF(local));
    QWheelEvent event(QPointF(local), global, QPoint(), angle, Qt::NoButton, keys, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

// Without Ctrl the wheel, Shift+wheel and a sideways swipe scroll along the time; Ctrl+wheel
// zooms and keeps the time under the mouse where it was.
TEST_F(MainDlgKeysTest, TheWheelScrollsAndCtrlWheelZoomsAroundTheMouse) {
    auto* track = f().panel->track();
    TrackView& view = *f().panel;
    ASSERT_TRUE(view.AtFit());  // the first view: 12 s fill the view
    f().window->OnCommand("zoom_in");  // 1 s per unit: 12 s are wider than the view
    ASSERT_EQ(view.SecondsPerUnit(), 1);
    ASSERT_GT(track->width(), view.VisibleWidth());
    const struct {
        const char* name;
        QPoint angle;
        Qt::KeyboardModifiers keys;
        int scrolled;  // in notches' worth of scrolling; positive is later
    } rows[] = {
        {"wheel down", {0, -120}, Qt::NoModifier, 1},
        {"wheel up", {0, 120}, Qt::NoModifier, -1},
        {"Shift+wheel down", {0, -120}, Qt::ShiftModifier, 1},
        {"swipe towards later times", {-120, 0}, Qt::NoModifier, 1},
    };
    QScrollBar* bar = view.scroll()->horizontalScrollBar();
    const int notch = QApplication::wheelScrollLines() * bar->singleStep();
    bar->setValue(notch * 2);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const int before = bar->value();
        Wheel(track, {view.ScrollX() + 100, 50}, row.angle, row.keys);
        EXPECT_EQ(bar->value() - before, row.scrolled * notch);
        EXPECT_EQ(view.SecondsPerUnit(), 1);
    }

    // Zooming in and out again around the time under the mouse keeps it there.
    bar->setValue(1000);
    const int mouseInView = 50;
    const double timeUnderMouse = view.Scale().SecondsAt(view.ScrollX() + mouseInView);
    for (const auto& [angle, secondsPerUnit] : {std::pair{120, 0.5}, std::pair{-120, 1.0}}) {
        Wheel(track, {view.ScrollX() + mouseInView, 50}, {0, angle}, Qt::ControlModifier);
        ASSERT_EQ(view.SecondsPerUnit(), secondsPerUnit);
        EXPECT_NEAR(view.Scale().SecondsAt(view.ScrollX() + mouseInView), timeUnderMouse, 5.0 / 184) << secondsPerUnit;
    }
}
// The stops Tab reaches from the first, each once, in the order it reaches them.
QStringList TabWalk(QWidget* first) {
    first->setFocus(Qt::TabFocusReason);
    QStringList walk;
    for (QWidget* at = QApplication::focusWidget(); at && walk.size() < 100; at = QApplication::focusWidget()) {
        if (!walk.isEmpty() && at == first) break;
        walk << at->objectName();
        QTest::keyClick(at, Qt::Key_Tab);
    }
    return walk;
}

// Tab walks every control of the editor page in the declared order and round again, each named
// in the window's language and framed while it has the keyboard; nothing unnamed stops it.
TEST_F(MainDlgKeysTest, TabReachesEveryControlInOrderNamedAndFramed) {
    const QStringList editorPage = {
        "btn_menu", "btn_min", "btn_max", "btn_close", "btn_addFile", "btn_clear", "radio_dir", "txt_outpath", "btn_addmulu", "combo_format", "combo_quality", "btn_save", "btn_init", "btn_undo", "btn_redo",
        "btn_track_big", "btn_track_small", "audiotrack", "btn_play", "btn_loop", "start_time", "end_time", "sele_time",
        "btn_cut", "btn_copy", "btn_paste", "btn_insert_audio", "btn_fadein", "btn_fadeout", "btn_truncsilent",
        "btn_web", "btn_qq", "btn_wechat"};
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    // The frame comes from the skin.
    ApplySkin(test::TestApp());
    for (const UiLanguage language : {UiLanguage::Chinese, UiLanguage::English}) {
        SCOPED_TRACE(language == UiLanguage::English ? "English" : "Chinese");
        ASSERT_TRUE(InstallTranslations(test::TestApp(), language));
        OpenFreshWindow();
        // The undo and redo buttons are on once there is something to undo.
        Edit();
        ASSERT_TRUE(f().window->OnCommand("undo") == Route::Ran);
        QWidget* first = f().control("btn_menu");
        const QStringList walk = TabWalk(first);
        EXPECT_EQ(walk, editorPage) << walk.join(u' ').toStdString();
        for (const QString& name : walk) {
            QWidget* stop = f().control(name.toLatin1().constData());
            const QString accessible = QAccessible::queryAccessibleInterface(stop)->text(QAccessible::Name);
            EXPECT_FALSE(accessible.isEmpty()) << name.toStdString();
            if (language == UiLanguage::English) {
                EXPECT_FALSE(han.match(accessible).hasMatch()) << name.toStdString() << ": " << accessible.toStdString();
            }
            // The frame: the control looks different with the keyboard than without.
            stop->setFocus(Qt::TabFocusReason);
            const QImage focused = stop->grab().toImage();
            first->setFocus(Qt::TabFocusReason);
            if (stop != first) {
                EXPECT_NE(focused, stop->grab().toImage()) << name.toStdString() << " shows no focus";
            }
        }
        // The declared order holds every stop walked.
        for (const QString& name : walk) {
            const std::span<const char* const> order = TabOrder();
            EXPECT_TRUE(std::any_of(order.begin(), order.end(), [&](const char* s) { return name == QLatin1String(s); }));
        }
        qDeleteAll(test::TestApp().findChildren<QTranslator*>());
    }
    test::TestApp().setStyleSheet(QString());
}

// Enter presses the button Tab reached; Space plays and stops wherever the keyboard is, but a
// text field being typed in keeps its Space.
TEST_F(MainDlgKeysTest, EnterPressesTheFocusedButtonAndSpacePlaysFromAnyStop) {
    QWidget* zoomIn = f().button("zoom_in");
    zoomIn->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), zoomIn);
    ASSERT_TRUE(f().panel->AtFit());
    QTest::keyClick(zoomIn, Qt::Key_Return);
    EXPECT_FALSE(f().panel->AtFit());

    // Tab stops at the checked folder choice; the arrows move to the other one and check it,
    // and Enter checks the one with the keyboard.
    auto* source = f().window->findChild<QRadioButton*>("radio_dir");
    auto* custom = f().window->findChild<QRadioButton*>("radio_custom");
    source->setChecked(true);
    source->setFocus(Qt::TabFocusReason);
    const Selection before = f().panel->model().selection();
    QTest::keyClick(source, Qt::Key_Right);
    EXPECT_TRUE(custom->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), custom);
    EXPECT_EQ(f().panel->model().selection(), before);  // not the cursor's arrow
    QTest::keyClick(custom, Qt::Key_Left);
    EXPECT_TRUE(source->isChecked());
    custom->setFocus(Qt::TabFocusReason);
    QTest::keyClick(custom, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(custom->isChecked());

    for (const char* name : {"btn_cut", "radio_custom", "combo_format", "start_time", "audiotrack", "btn_play"}) {
        SCOPED_TRACE(name);
        QWidget* stop = f().control(name);
        stop->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), stop);
        QTest::keyClick(stop, Qt::Key_Space);
        EXPECT_TRUE(test::WaitUntil([&] { return f().window->playing(); }));
        // Playback turns the edit buttons off, and with them the keyboard of one of them.
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : f().window.get(), Qt::Key_Space);
        EXPECT_TRUE(test::WaitUntil([&] { return !f().window->playing(); }));
    }
    auto* folder = qobject_cast<QLineEdit*>(f().control("txt_outpath"));
    folder->setFocus(Qt::TabFocusReason);
    folder->setText(QStringLiteral("a"));
    QTest::keyClick(folder, Qt::Key_Space);
    EXPECT_EQ(folder->text(), QStringLiteral("a "));
    EXPECT_FALSE(f().window->playing());
}

}  // namespace
}  // namespace vt::ui
