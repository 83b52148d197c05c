#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QRadioButton>
#include <QSlider>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QUrlQuery>
#include <QWheelEvent>

#include <functional>
#include <set>
#include <string>

#include "base/FileHelpers.h"
#include "base/WriteFaults.h"
#include "engine/PcmFileWriter.h"
#include "tests/support/FifoWatchdog.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/track/HistoryRelay.h"
#include "ui/dialogs/ProgressDlg.h"
#include "ui/look/Texts.h"
#include "base/BuildConfig.h"

namespace vt::ui {
namespace {

using Route = CMainDlg::Route;
using test::WindowFixture;

// Media made once per run: a 12 s stereo tone (opens at 5 s per unit), 100 s of mono (opens at
// 60 s per unit), a file with an accepted extension that is not audio, and a FIFO and a
// folder under audio names.
class MainDlgTest : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        media_ = new ScopedTempFolder("vt-window-media");
        ASSERT_TRUE(vt::test::MakeTone(Media("My.Song.wav"), 44100, 2, 12.0));
        ASSERT_TRUE(vt::test::MakeTone(Media("other.flac"), 22050, 1, 2.0));
        ASSERT_TRUE(vt::test::MakeTone(Media("long.wav"), 8000, 1, 100.0));
        vt::test::RunCommand("echo 'not audio at all' > " + vt::test::ShellQuote(Media("broken.mp3").string()));
        ASSERT_TRUE(vt::test::MakeFifo(Media("pipe.mp3")));
        std::filesystem::create_directory(Media("folder.wav"));
    }
    static void TearDownTestSuite() {
        delete media_;
        media_ = nullptr;
    }
    static std::filesystem::path Media(const std::string& name) { return media_->path() / name; }
    static QString MediaText(const std::string& name) { return QString::fromStdString(Media(name).string()); }

    // Drops `name` and waits for the import to be handled.
    void Import(const std::string& name) {
        f.window->OnFilesDropped({MediaText(name)});
        f.window->WaitForJobs();
    }

    // Writes the first `keep` part of the current version as the next one, as an edit would.
    void AddVersion(double keep = 1.0) {
        PcmFileWriter writer;
        const int channels = f.session.info().channels;
        ASSERT_TRUE(writer.Open(f.session.NextVersionPath(), channels));
        const auto samples = vt::test::ReadPcm(f.session.GetCurrentVersionPath());
        auto count = static_cast<std::size_t>(static_cast<double>(samples.size()) * keep);
        count -= count % static_cast<std::size_t>(channels);
        ASSERT_TRUE(writer.Append(samples.data(), count));
        ASSERT_TRUE(f.session.CommitVersion(writer));
    }

    // A wheel event of `delta` (angle, 120 a notch) at `local` in `target`.
    static void Wheel(QWidget* target, QPoint local, int delta, Qt::KeyboardModifiers keys) {
        const QPointF global = target->mapToGlobal(QPointF(local));
        QWheelEvent event(QPointF(local), global, QPoint(), QPoint(0, delta), Qt::NoButton, keys, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(target, &event);
    }

    // A track point `x` pixels into the visible part (the view scrolls as it zooms).
    QPoint InView(int x, int y) const { return {f.panel->ScrollX() + x, y}; }

    int Page() const { return f.window->findChild<QStackedWidget*>("tab_main")->currentIndex(); }
    QString Text(const char* name) const {
        QWidget* w = f.control(name);
        if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
        if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
        return {};
    }

    static ScopedTempFolder* media_;
    WindowFixture f;
    int versionsBefore = 0;
};

ScopedTempFolder* MainDlgTest::media_ = nullptr;

TEST_F(MainDlgTest, LayoutHasEveryNamedControlWithItsStartState) {
    // The commands' buttons are checked against the table (CommandTableAgreesWithTheLayout).
    const char* names[] = {"radio_dir", "txt_outpath", "tab_main", "imgcanvas_target1", "imgcanvas_target4", "file_name",
                           "btn_view", "scroll", "timeruler", "audiotrack", "play_slider", "play_time", "position",
                           "start_time", "end_time", "sele_time", "btn_effect", "bkgnd_hm"};
    for (const char* name : names) EXPECT_NE(f.control(name), nullptr) << name;
    EXPECT_EQ(f.window->size(), QSize(1000, 650));
    EXPECT_EQ(Page(), 0);
    EXPECT_TRUE(f.window->findChild<QRadioButton*>("radio_dir")->isChecked());
    EXPECT_EQ(f.control("txt_outpath")->size(), QSize(160, 30));
    EXPECT_EQ(f.button("open_file_on_drop_page")->size(), QSize(90, 115));
    EXPECT_EQ(f.control("bkgnd_hm")->size(), QSize(0, 0));
    EXPECT_TRUE(f.button("restore")->isHidden());
    EXPECT_FALSE(f.control("play_slider")->isEnabled());
    EXPECT_EQ(Text("file_name"), text::T("文件名"));
    EXPECT_EQ(Text("play_time"), QStringLiteral("00:00.00"));
    EXPECT_EQ(qobject_cast<QAbstractButton*>(f.button("fade_out"))->text(), text::T("淡出"));
}

// Each command is declared once: one id, one button in the layout that is no other command's,
// keys no other command has; a command without a button has keys and follows one with a
// button; every button of the window but the radio buttons runs a command.
TEST_F(MainDlgTest, CommandTableAgreesWithTheLayout) {
    std::set<std::string> ids, buttons;
    std::set<int> keys;
    for (const Command& command : Commands()) {
        SCOPED_TRACE(command.id);
        EXPECT_TRUE(ids.insert(command.id).second);
        EXPECT_NE(command.handler, nullptr);
        if (command.widget) {
            EXPECT_TRUE(buttons.insert(command.widget).second);
            EXPECT_NE(qobject_cast<QAbstractButton*>(f.button(command.id)), nullptr);
        } else {
            EXPECT_NE(command.keys[0].key(), Qt::Key_unknown);
            const Command* followed = command.enabledWith ? FindCommand(command.enabledWith) : nullptr;
            ASSERT_NE(followed, nullptr);
            EXPECT_NE(followed->widget, nullptr);
        }
        for (const QKeyCombination key : command.keys) {
            if (key.key() == Qt::Key_unknown) continue;
            EXPECT_TRUE(keys.insert(key.toCombined()).second) << QKeySequence(key).toString().toStdString();
        }
        if (command.alsoNames) {
            const Command* also = FindCommand(command.alsoNames);
            ASSERT_NE(also, nullptr);
            EXPECT_NE(also->tip, nullptr);
        }
    }
    for (const QAbstractButton* button : f.window->findChildren<QAbstractButton*>()) {
        if (button->window() != f.window.get() || qobject_cast<const QRadioButton*>(button)) continue;
        EXPECT_TRUE(buttons.contains(button->objectName().toStdString())) << button->objectName().toStdString();
    }
}

// One row per name: what pressing it in an idle editor with a file open does.
struct RouteCase {
    const char* name;
    std::function<void(MainDlgTest&)> arrange;
    std::function<void(MainDlgTest&)> check;
};

TEST_F(MainDlgTest, EachNameReachesItsAction) {
    Import("My.Song.wav");
    ASSERT_EQ(Page(), 1);
    const auto nothing = [](MainDlgTest&) {};
    const RouteCase cases[] = {
        {"maximize", nothing, [](MainDlgTest& t) { EXPECT_TRUE(t.f.window->isMaximized()); }},
        {"restore", nothing, [](MainDlgTest& t) { EXPECT_FALSE(t.f.window->isMaximized()); }},
        {"insert_audio", nothing, [](MainDlgTest& t) { EXPECT_EQ(t.f.dialogs.insertDialogs, 1); }},
        {"zoom_in", nothing, [](MainDlgTest& t) { EXPECT_FALSE(t.f.panel->AtFit()); }},
        {"zoom_out", nothing, [](MainDlgTest& t) { EXPECT_TRUE(t.f.panel->AtFit()); }},
        {"undo", [](MainDlgTest& t) { t.AddVersion(); },
         [](MainDlgTest& t) { EXPECT_EQ(t.f.session.historyIndex(), 0); }},
        {"redo", nothing, [](MainDlgTest& t) { EXPECT_EQ(t.f.session.historyIndex(), 1); }},
        {"return_to_source", nothing, [](MainDlgTest& t) { EXPECT_EQ(t.f.session.historyIndex(), 0); }},
        {"copy", [](MainDlgTest& t) { t.f.panel->model().ShowSelection({1.0, 2.0}); },
         [](MainDlgTest& t) {
             EXPECT_EQ(GetFileSize64(t.f.session.ClipboardPath()), 44100 * 2 * 2);
             EXPECT_EQ(t.f.session.versionCount(), 2);
         }},
        {"cut", nothing,
         [](MainDlgTest& t) {
             EXPECT_EQ(t.f.session.historyIndex(), 1);  // the redo version was replaced
             EXPECT_NEAR(t.f.session.GetCurrentDuration(), 11.0, 1e-9);
             EXPECT_EQ(t.f.panel->model().selection().start, t.f.panel->model().selection().end);  // a cursor
         }},
        {"paste", nothing,
         [](MainDlgTest& t) {
             EXPECT_EQ(t.f.session.historyIndex(), 2);
             EXPECT_NEAR(t.f.session.GetCurrentDuration(), 12.0, 1e-9);
             const Selection s = t.f.panel->model().selection();
             EXPECT_NEAR(s.end - s.start, 1.0, 5.0 / 184);  // the pasted second is selected
         }},
        {"fade_in", [](MainDlgTest& t) { t.versionsBefore = t.f.session.versionCount(); },
         [](MainDlgTest& t) { EXPECT_EQ(t.f.session.versionCount(), t.versionsBefore + 1); }},
        {"fade_out", [](MainDlgTest& t) { t.versionsBefore = t.f.session.versionCount(); },
         [](MainDlgTest& t) { EXPECT_EQ(t.f.session.versionCount(), t.versionsBefore + 1); }},
        {"remove_silence", [](MainDlgTest& t) { t.versionsBefore = t.f.session.versionCount(); },
         [](MainDlgTest& t) {
             EXPECT_EQ(t.f.session.versionCount(), t.versionsBefore);  // a tone has no silence
             EXPECT_TRUE(t.f.dialogs.tips.empty());
         }},
        {"select_all", nothing,
         [](MainDlgTest& t) {
             EXPECT_EQ(t.f.panel->model().selection(), (Selection{0.0, t.f.session.GetCurrentDuration()}));
             EXPECT_NEAR(t.f.session.GetCurrentDuration(), 12.0, 1e-9);
         }},
        {"choose_output_folder", [](MainDlgTest& t) { t.f.dialogs.folderToChoose = QStringLiteral("/music/out"); },
         [](MainDlgTest& t) { EXPECT_EQ(t.Text("txt_outpath"), QStringLiteral("/music/out")); }},
        {"web", nothing,
         [](MainDlgTest& t) { EXPECT_EQ(t.f.dialogs.urls.back(), QUrl(QString::fromUtf8(vt::build_config::kWebUrl))); }},
        {"qq", [](MainDlgTest& t) { t.f.dialogs.urlOpens = false; },  // no program takes the link
         [](MainDlgTest& t) {
             const QUrl chat = t.f.dialogs.urls.back();
             EXPECT_EQ(chat.scheme(), QStringLiteral("tencent"));
             EXPECT_TRUE(QUrlQuery(chat).hasQueryItem(QStringLiteral("uin")));
             ASSERT_FALSE(t.f.dialogs.tips.empty());
             EXPECT_EQ(t.f.dialogs.TipTexts().back(),
                       text::T(text::kQqNoHandler) + QString::fromUtf8(vt::build_config::kServiceQq));
             t.f.dialogs.urlOpens = true;
         }},
        {"menu", [](MainDlgTest& t) { t.f.dialogs.menuAnswer = 4; },
         [](MainDlgTest& t) {
             EXPECT_EQ(t.f.dialogs.menus, 1);
             // Below its button, not over the caption's other buttons.
             QWidget* button = t.f.button("menu");
             EXPECT_EQ(t.f.dialogs.menuAt, button->mapToGlobal(QPoint(0, button->height())));
             EXPECT_EQ(t.f.dialogs.updateChecks, 1);
         }},
        {"wechat", nothing,
         [](MainDlgTest& t) { EXPECT_EQ(t.f.control("bkgnd_hm")->geometry(), t.f.window->rect()); }},
        {"open_file",
         [](MainDlgTest& t) {
             t.f.dialogs.fileToChoose = MediaText("other.flac");
             t.f.dialogs.tipAnswers = {kTipCancel};
         },
         [](MainDlgTest& t) {
             EXPECT_EQ(t.f.dialogs.fileChoices, 1);  // the file is chosen first
             EXPECT_EQ(t.f.dialogs.TipTexts().back(), text::T(text::kDiscardEditsOnOpen));  // edits were made
             EXPECT_EQ(t.f.session.info().sourcePath, Media("My.Song.wav"));  // declined: nothing changes
         }},
        {"clear",
         [](MainDlgTest& t) {
             t.f.dialogs.tipAnswers = {kTipOk};
             qobject_cast<QLabel*>(t.f.control("play_time"))->setText(QStringLiteral("00:05.00"));
             qobject_cast<QLabel*>(t.f.control("position"))->setText(QStringLiteral("00:05.00"));
             qobject_cast<QSlider*>(t.f.control("play_slider"))->setValue(40);
         },
         [](MainDlgTest& t) {
             EXPECT_EQ(t.f.dialogs.TipTexts().back(), text::T(text::kDiscardEditsOnClear));
             EXPECT_FALSE(t.f.session.hasFile());
             EXPECT_EQ(t.Page(), 0);
             EXPECT_EQ(t.f.panel->track()->pictureCount(), 0);
             // The next file plays from zero.
             EXPECT_EQ(t.Text("play_time"), QStringLiteral("00:00.00"));
             EXPECT_EQ(t.Text("position"), QStringLiteral("00:00.00"));
             EXPECT_EQ(qobject_cast<QSlider*>(t.f.control("play_slider"))->value(), 0);
         }},
        {"minimize", nothing, [](MainDlgTest& t) { EXPECT_TRUE(t.f.window->isMinimized()); }},
        {"close", nothing,
         [](MainDlgTest& t) {
             EXPECT_TRUE(t.f.window->closed());
             EXPECT_TRUE(std::filesystem::is_empty(t.f.work.path()));
         }},
    };
    f.window->show();
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange(*this);
        ASSERT_EQ(f.window->OnCommand(c.name), Route::Ran);
        f.window->WaitForJobs();  // an edit shows its outcome when its job ends
        c.check(*this);
    }
    EXPECT_EQ(f.window->OnCommand("unknown"), Route::NotHandled);
}

// While an export runs: which names are refused, and nothing they guard changes.
TEST_F(MainDlgTest, RefusalsHoldWhileExporting) {
    Import("My.Song.wav");
    AddVersion();
    ActivityLease exporting = f.session.TakeActivity(Activity::Exporting);
    const std::pair<const char*, Route> cases[] = {
        {"maximize", Route::Refused},          {"insert_audio", Route::Refused},
        {"zoom_in", Route::Refused},    {"zoom_out", Route::Refused},
        {"copy", Route::Refused},         {"paste", Route::Refused},
        {"undo", Route::Refused},         {"redo", Route::Refused},
        {"cut", Route::Refused},          {"play", Route::Refused},
        {"fade_in", Route::Refused},       {"fade_out", Route::Refused},
        {"remove_silence", Route::Refused},  {"export", Route::Refused},
        {"open_file", Route::Refused},      {"open_file_on_drop_page", Route::Refused},
        {"clear", Route::Refused},        {"restore", Route::Ran},
        {"choose_output_folder", Route::Ran},          {"web", Route::Ran},
        {"select_all", Route::Ran},           {"return_to_source", Route::Ran},
        {"zoom_fit", Route::Refused},         {"zoom_selection", Route::Refused},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(f.window->OnCommand(name), expected) << name;
    }
    EXPECT_TRUE(f.dialogs.tips.empty());
    EXPECT_EQ(f.dialogs.insertDialogs, 0);
    EXPECT_EQ(f.dialogs.fileChoices, 0);
    EXPECT_TRUE(f.panel->AtFit());
    EXPECT_EQ(f.session.versionCount(), 2);
    EXPECT_EQ(f.session.historyIndex(), 0);  // btn_init still ran
    EXPECT_TRUE(f.session.hasFile());
    exporting.Release();
}

TEST_F(MainDlgTest, EnableStateFollowsImportInsertAndClear) {
    struct Expect {
        bool fileButtons, groups, addAndPlay;
    };
    const auto check = [&](const char* moment, Expect e) {
        SCOPED_TRACE(moment);
        EXPECT_EQ(f.buttonEnabled("export"), e.fileButtons);
        EXPECT_EQ(f.buttonEnabled("clear"), e.fileButtons);
        EXPECT_EQ(f.enabled("btn_view"), e.groups);
        EXPECT_EQ(f.enabled("btn_effect"), e.groups);
        EXPECT_EQ(f.buttonEnabled("open_file"), e.addAndPlay);
        EXPECT_EQ(f.buttonEnabled("play"), e.addAndPlay);
    };
    check("start", {false, true, true});
    Import("My.Song.wav");
    check("import completed", {true, true, true});

    ASSERT_EQ(f.window->OnCommand("insert_audio"), Route::Ran);
    f.dialogs.insertActions.startInsertFile(Media("other.flac"));
    // Only the start: the job's end, posted from its thread, is left for the wait below.
    QCoreApplication::sendPostedEvents(f.window.get(), QEvent::MetaCall);
    check("insert started", {false, false, false});
    ASSERT_TRUE(test::WaitUntil([&] { return f.buttonEnabled("play"); }));
    check("insert completed", {true, true, true});
    EXPECT_FALSE(f.window->progressDialog()->isVisible());

    f.dialogs.tipAnswers = {kTipOk};  // the insertion is not exported
    ASSERT_EQ(f.window->OnCommand("clear"), Route::Ran);
    check("cleared", {false, true, true});
}

// The insert-audio dialog's two choices, carried out by the window.
TEST_F(MainDlgTest, InsertingSilenceAndAFileFromTheDialog) {
    Import("My.Song.wav");
    f.panel->model().ShowSelection({2.0, 2.0});
    ASSERT_EQ(f.window->OnCommand("insert_audio"), Route::Ran);
    ASSERT_TRUE(f.dialogs.insertActions.insertSilence);
    f.dialogs.insertActions.insertSilence(1.5);
    f.window->WaitForJobs();
    EXPECT_EQ(f.session.historyIndex(), 1);
    EXPECT_NEAR(f.session.GetCurrentDuration(), 13.5, 1e-9);
    EXPECT_EQ(f.panel->model().selection(), (Selection{2.0, 3.5}));  // the silence is selected

    // The splice runs on the job's thread after the decoding, and the window hears of it
    // (relayed) while the progress dialog is still up.
    struct SpliceWatch : IHistoryObserver {
        IHistoryObserver* track;
        const SProgressDlg* progress;
        std::vector<bool> progressShownAtSplice;
        void VersionAdded(int n) override {
            progressShownAtSplice.push_back(progress->isVisible());
            track->VersionAdded(n);
        }
        void VersionsDiscarded(int from) override { track->VersionsDiscarded(from); }
        void Reset() override { track->Reset(); }
    } watch;
    watch.track = f.panel->track();
    watch.progress = f.window->progressDialog();
    HistoryRelay relay(f.window.get(), &watch);
    f.session.SetHistoryObserver(&relay);
    f.panel->model().ShowSelection({0.0, 0.0});
    // The decode runs past the progress delay, so the dialog is up.
    test::HoldUntilProgressShows outlastTheDelay(f.window->controller());
    f.window->controller().SetProgressTap(&outlastTheDelay);
    f.dialogs.insertActions.startInsertFile(Media("other.flac"));  // 2 s of 22,050 Hz mono
    ASSERT_TRUE(test::WaitUntil([&] { return f.session.historyIndex() == 2 && !f.session.IsBusy(); }));
    f.window->controller().SetProgressTap(nullptr);
    f.panel->SetSession(&f.session);
    EXPECT_EQ(watch.progressShownAtSplice, std::vector<bool>{true});
    EXPECT_NEAR(f.session.GetCurrentDuration(), 15.5, 1e-3);
    EXPECT_EQ(f.session.info().channels, 2);
    EXPECT_TRUE(f.buttonEnabled("play"));
    EXPECT_FALSE(f.window->progressDialog()->isVisible());
    EXPECT_TRUE(f.dialogs.tips.empty());

    // A file that does not decode is reported and nothing is spliced.
    f.dialogs.insertActions.startInsertFile(Media("broken.mp3"));
    ASSERT_TRUE(test::WaitUntil([&] { return !f.dialogs.tips.empty(); }));
    EXPECT_EQ(f.dialogs.TipTexts(), QStringList{text::T(text::kImportFailed)});
    EXPECT_EQ(f.session.historyIndex(), 2);
    EXPECT_TRUE(f.buttonEnabled("play"));
    f.dialogs.tips.clear();

    ASSERT_TRUE(f.dialogs.insertActions.showTip);
    f.dialogs.tipAnswers = {kTipOk};
    EXPECT_EQ(f.dialogs.insertActions.showTip(text::T(text::kUnsupportedFile), text::T(text::kTitleTip)), kTipOk);
    EXPECT_EQ(f.dialogs.tips.back().ok, text::T(text::kOk));
}

TEST_F(MainDlgTest, DroppingThreeFilesImportsTheLast) {
    f.window->OnFilesDropped({MediaText("other.flac"), MediaText("broken.mp3"), MediaText("My.Song.wav")});
    EXPECT_EQ(f.session.activity(), Activity::Importing);
    f.window->WaitForJobs();
    EXPECT_FALSE(f.session.IsBusy());
    EXPECT_EQ(f.session.info().sourcePath, Media("My.Song.wav"));
    EXPECT_EQ(f.session.info().sampleRate, 44100);
    EXPECT_EQ(Text("file_name"), QStringLiteral("My"));
    EXPECT_EQ(f.window->sourceFolder(), QString::fromStdString(media_->path().string()));
    EXPECT_EQ(Page(), 1);
    EXPECT_TRUE(f.buttonEnabled("export"));
    EXPECT_FALSE(f.window->progressDialog()->isVisible());
    EXPECT_TRUE(f.dialogs.tips.empty());
}

TEST_F(MainDlgTest, AnUnsupportedDropShowsTheMessageButStillSetsTheNames) {
    f.window->OnFilesDropped({QStringLiteral("/elsewhere/a.b.xyz")});
    EXPECT_EQ(f.dialogs.TipTexts(), QStringList{text::T(text::kUnsupportedFile)});
    EXPECT_EQ(f.dialogs.tips.back().title, text::T(text::kTitleTip));
    EXPECT_EQ(Text("file_name"), QStringLiteral("a"));
    EXPECT_EQ(f.window->sourceFolder(), QStringLiteral("/elsewhere"));
    EXPECT_FALSE(f.session.IsBusy());
    EXPECT_FALSE(f.session.hasFile());
    EXPECT_EQ(Page(), 0);
}

TEST_F(MainDlgTest, ADropWhileImportingIsIgnored) {
    f.window->OnFilesDropped({MediaText("My.Song.wav")});
    f.window->OnFilesDropped({MediaText("other.flac")});  // the first import is not handled yet
    f.window->WaitForJobs();
    EXPECT_EQ(f.session.info().sourcePath, Media("My.Song.wav"));
    EXPECT_EQ(Text("file_name"), QStringLiteral("My"));
}

// Drags `path` over `over` and drops it there as the window system delivers a drop: to the
// innermost widget under the pointer that accepts drops. False when none takes it.
bool DropOn(QWidget* over, const QString& path) {
    QWidget* receiver = over;
    while (!receiver->acceptDrops() && !receiver->isWindow()) receiver = receiver->parentWidget();
    if (!receiver->acceptDrops()) return false;
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at = over->mapTo(receiver, over->rect().center());
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(receiver, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), enter.dropAction(), &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(receiver, &drop);
    return drop.isAccepted();
}

// Anywhere on the editor page a drop opens the file as another one: the question first; the
// output-folder field does not take the path as text.
TEST_F(MainDlgTest, ADropAnywhereOnTheEditorPageAsksThenOpensTheFile) {
    Import("My.Song.wav");
    AddVersion();
    auto* outFolder = qobject_cast<QLineEdit*>(f.control("txt_outpath"));
    outFolder->setText(QStringLiteral("/music/out"));
    for (QWidget* target : {f.control("audiotrack"), f.button("cut"), f.button("fade_out"), f.control("txt_outpath"),
                            f.control("scroll"), f.button("export")}) {
        SCOPED_TRACE(target->objectName().toStdString());
        f.dialogs.tips.clear();
        f.dialogs.tipAnswers = {kTipCancel};
        EXPECT_TRUE(DropOn(target, MediaText("other.flac")));
        EXPECT_EQ(f.dialogs.TipTexts(), QStringList{text::T(text::kDiscardEditsOnOpen)});
        EXPECT_EQ(f.session.info().sourcePath, Media("My.Song.wav"));
        EXPECT_EQ(f.session.historyIndex(), 1);
        EXPECT_EQ(Text("txt_outpath"), QStringLiteral("/music/out"));
        EXPECT_EQ(Text("file_name"), QStringLiteral("My"));
    }
    f.dialogs.tips.clear();
    f.dialogs.tipAnswers = {kTipOk};
    EXPECT_TRUE(DropOn(f.control("audiotrack"), MediaText("other.flac")));
    f.window->WaitForJobs();
    EXPECT_EQ(f.dialogs.TipTexts(), QStringList{text::T(text::kDiscardEditsOnOpen)});
    EXPECT_EQ(f.session.info().sourcePath, Media("other.flac"));
    EXPECT_EQ(Text("file_name"), QStringLiteral("other"));
    EXPECT_EQ(Text("txt_outpath"), QStringLiteral("/music/out"));
    EXPECT_EQ(Page(), 1);
    // And on the drop page as before.
    f.dialogs.tipAnswers = {kTipOk};
    ASSERT_EQ(f.window->OnCommand("clear"), Route::Ran);
    ASSERT_EQ(Page(), 0);
    EXPECT_TRUE(DropOn(f.control("imgcanvas_target1"), MediaText("My.Song.wav")));
    f.window->WaitForJobs();
    EXPECT_EQ(f.session.info().sourcePath, Media("My.Song.wav"));
}

// Opening another file, by the open button, a drop or a later start, chooses and checks the
// file before it asks, and closes the open one only when the user agrees.
TEST_F(MainDlgTest, AnotherFileIsCheckedBeforeTheQuestionAndTheOpenFileClosedOnlyAfterIt) {
    struct Way {
        const char* name;
        std::function<void(WindowFixture&, const QString&)> open;
    };
    const Way ways[] = {
        {"open button",
         [](WindowFixture& w, const QString& path) {
             w.dialogs.fileToChoose = path;
             (void)w.window->OnCommand("open_file");
         }},
        {"drop", [](WindowFixture& w, const QString& path) { w.window->OnFilesDropped({path}); }},
        {"later start", [](WindowFixture& w, const QString& path) { (void)w.window->OpenHandedFile(path); }},
    };
    struct Choice {
        const char* name;
        QString path;
        const char* tip;  // the one box shown, or null
        int answer;
        bool opens;
    };
    const Choice choices[] = {
        {"chooser cancelled", QString(), nullptr, kTipOk, false},
        {"not an accepted type", QStringLiteral("/music/notes.txt"), text::kUnsupportedFile, kTipOk, false},
        {"no audio in it", MediaText("broken.mp3"), text::kImportFailed, kTipOk, false},
        {"missing", MediaText("gone.wav"), text::kImportFailed, kTipOk, false},
        // Refused by what they are, without a wait for the FIFO's writer on the UI thread.
        {"a FIFO", MediaText("pipe.mp3"), text::kNotRegularFile, kTipOk, false},
        {"a folder", MediaText("folder.wav"), text::kNotRegularFile, kTipOk, false},
        {"declined", MediaText("other.flac"), text::kDiscardEditsOnOpen, kTipCancel, false},
        {"accepted", MediaText("other.flac"), text::kDiscardEditsOnOpen, kTipOk, true},
    };
    for (const Way& way : ways) {
        for (const Choice& choice : choices) {
            if (choice.path.isEmpty() && std::string(way.name) != "open button") continue;
            SCOPED_TRACE(std::string(way.name) + ", " + choice.name);
            WindowFixture w;
            w.window->OnFilesDropped({MediaText("My.Song.wav")});
            w.window->WaitForJobs();
            ASSERT_TRUE(w.session.hasFile());
            w.panel->model().ShowSelection({1.0, 2.0});
            ASSERT_EQ(w.window->OnCommand("cut"), Route::Ran);  // an unexported edit
            w.window->WaitForJobs();
            w.dialogs.tipAnswers = {choice.answer};
            vt::test::FifoWatchdog watchdog({Media("pipe.mp3")});
            way.open(w, choice.path);
            w.window->WaitForJobs();
            EXPECT_FALSE(watchdog.Stop()) << "the window waited on the FIFO";
            EXPECT_EQ(w.dialogs.TipTexts(), choice.tip ? QStringList{text::T(choice.tip)} : QStringList{});
            if (choice.tip) {
                // Only the question has a Cancel; the notices inform.
                const bool question = std::string(choice.tip) == text::kDiscardEditsOnOpen;
                EXPECT_EQ(w.dialogs.tips.back().cancel.isEmpty(), !question);
            }
            if (choice.opens) {
                EXPECT_EQ(w.session.info().sourcePath, Media("other.flac"));
                EXPECT_EQ(w.session.historyIndex(), 0);
                continue;
            }
            EXPECT_EQ(w.session.info().sourcePath, Media("My.Song.wav"));
            EXPECT_EQ(w.session.versionCount(), 2);
            EXPECT_EQ(w.session.historyIndex(), 1);
            EXPECT_TRUE(w.window->HasUnexportedEdits());
            EXPECT_EQ(w.window->findChild<QStackedWidget*>("tab_main")->currentIndex(), 1);
            EXPECT_EQ(qobject_cast<QLabel*>(w.control("file_name"))->text(), QStringLiteral("My"));
            EXPECT_EQ(w.window->sourceFolder(), QString::fromStdString(media_->path().string()));
        }
    }
}

// An insertion holds the session from its decode to its splice: a file handed by a later
// start, a drop, an export or playback meanwhile is refused, and the splice goes into the
// file it was meant for.
TEST_F(MainDlgTest, NothingRunsOverAnInsertion) {
    Import("My.Song.wav");
    ASSERT_EQ(f.window->OnCommand("insert_audio"), Route::Ran);
    f.panel->model().ShowSelection({12.0, 12.0});
    f.dialogs.insertActions.startInsertFile(Media("long.wav"));
    QCoreApplication::sendPostedEvents(f.window.get(), QEvent::MetaCall);  // the job runs; its end waits
    EXPECT_EQ(f.session.activity(), Activity::Inserting);
    f.dialogs.tipAnswers = {kTipOk, kTipOk};  // were the window to ask, it would be told to go on
    EXPECT_EQ(f.window->OpenHandedFile(MediaText("other.flac")), Route::Refused);
    f.window->OnFilesDropped({MediaText("other.flac")});
    for (const char* name : {"export", "play", "open_file", "clear", "cut", "undo"}) {
        EXPECT_EQ(f.window->OnCommand(name), Route::Refused) << name;
    }
    EXPECT_TRUE(f.dialogs.tips.empty());
    ASSERT_TRUE(test::WaitUntil([&] { return !f.session.IsBusy(); }));
    EXPECT_EQ(f.session.info().sourcePath, Media("My.Song.wav"));
    EXPECT_EQ(f.session.historyIndex(), 1);
    EXPECT_NEAR(f.session.GetCurrentDuration(), 112.0, 1e-3);  // 100 s of long.wav at the end
    EXPECT_TRUE(f.dialogs.tips.empty());
    EXPECT_EQ(f.window->OpenHandedFile(MediaText("other.flac")), Route::Ran);  // the question is answered OK
    f.window->WaitForJobs();
    EXPECT_EQ(f.session.info().sourcePath, Media("other.flac"));
}

// The progress dialog comes up once per import and per insertion, and goes once, though the
// decode and then the picture or the splice report their ends.
// A header claiming a rate outside the working range gets its own notice, opened or inserted.
TEST_F(MainDlgTest, AFileAtAnUnsupportedRateIsRefusedWithItsOwnNotice) {
    ASSERT_TRUE(vt::test::WriteWav(Media("crafted.wav"), 2'116'800'000u, 8, 4410));
    Import("crafted.wav");
    EXPECT_EQ(f.dialogs.TipTexts(), QStringList{text::T(text::kUnsupportedRate)});
    EXPECT_FALSE(f.session.hasFile());
    EXPECT_EQ(Page(), 0);
    f.dialogs.tips.clear();

    Import("My.Song.wav");
    ASSERT_EQ(f.window->OnCommand("insert_audio"), Route::Ran);
    f.dialogs.insertActions.startInsertFile(Media("crafted.wav"));
    ASSERT_TRUE(test::WaitUntil([&] { return !f.dialogs.tips.empty(); }));
    EXPECT_EQ(f.dialogs.TipTexts(), QStringList{text::T(text::kUnsupportedRate)});
    EXPECT_EQ(f.session.historyIndex(), 0);
}

TEST_F(MainDlgTest, AFileThatDoesNotDecodeShowsANoticeAndStaysOnTheDropPage) {
    Import("broken.mp3");
    EXPECT_EQ(f.dialogs.TipTexts(), QStringList{text::T(text::kImportFailed)});
    EXPECT_FALSE(f.session.hasFile());
    EXPECT_EQ(f.session.versionCount(), 0);
    EXPECT_EQ(Page(), 0);
    EXPECT_FALSE(f.buttonEnabled("export"));
    EXPECT_FALSE(f.session.IsBusy());
    EXPECT_FALSE(f.window->progressDialog()->isVisible());
    Import("My.Song.wav");  // and the next file opens normally
    EXPECT_EQ(Page(), 1);
}

TEST_F(MainDlgTest, AnImportThatCannotWriteShowsTheImportNotice) {
    write_faults::FailNthWrite(1);
    Import("My.Song.wav");
    const long injected = write_faults::FailuresInjected();
    write_faults::Disarm();
    ASSERT_GT(injected, 0);
    EXPECT_EQ(f.dialogs.TipTexts(), QStringList{text::T(text::kImportWriteFailed)});
    EXPECT_FALSE(f.session.hasFile());
    EXPECT_EQ(Page(), 0);
}

TEST_F(MainDlgTest, OpenFileAsksBeforeClosingTheOpenFileAndChecksTheType) {
    f.dialogs.fileToChoose = QStringLiteral("/music/notes.txt");
    ASSERT_EQ(f.window->OnCommand("open_file_on_drop_page"), Route::Ran);
    EXPECT_EQ(f.dialogs.TipTexts(), QStringList{text::T(text::kUnsupportedFile)});
    EXPECT_FALSE(f.session.IsBusy());

    Import("My.Song.wav");
    f.dialogs.tips.clear();
    f.dialogs.tipAnswers = {kTipOk};
    f.dialogs.fileToChoose = MediaText("other.flac");
    ASSERT_EQ(f.window->OnCommand("open_file"), Route::Ran);
    EXPECT_EQ(f.dialogs.TipTexts(), QStringList{text::T(text::kCloseAndOpen)});
    EXPECT_EQ(Page(), 0);  // closed before the new import
    EXPECT_EQ(f.window->OnCommand("open_file"), Route::Refused);  // importing
    f.window->WaitForJobs();
    EXPECT_EQ(f.session.info().sourcePath, Media("other.flac"));
    EXPECT_EQ(Text("file_name"), QStringLiteral("other"));
    EXPECT_EQ(Page(), 1);
}

TEST_F(MainDlgTest, CancellingTheFolderChooserEmptiesTheOutputPath) {
    qobject_cast<QLineEdit*>(f.control("txt_outpath"))->setText(QStringLiteral("/typed"));
    f.dialogs.folderToChoose.reset();
    ASSERT_EQ(f.window->OnCommand("choose_output_folder"), Route::Ran);
    EXPECT_EQ(Text("txt_outpath"), QString());
    EXPECT_TRUE(f.window->findChild<QRadioButton*>("radio_dir")->isChecked());  // radios unchanged
}

TEST_F(MainDlgTest, ExportToAnInvalidFolderShowsTheNoticeOnTheWindowsThread) {
    EXPECT_EQ(f.window->OnCommand("export"), Route::Refused);  // nothing open
    Import("My.Song.wav");
    f.window->findChild<QRadioButton*>("radio_custom")->setChecked(true);
    for (const QString& folder : {QString(), MediaText("My.Song.wav")}) {
        f.dialogs.tips.clear();
        qobject_cast<QLineEdit*>(f.control("txt_outpath"))->setText(folder);
        ASSERT_EQ(f.window->OnCommand("export"), Route::Ran);
        EXPECT_EQ(f.dialogs.TipTexts(), QStringList{text::T(text::kInvalidFolder)});
        EXPECT_FALSE(f.session.IsBusy());
    }
    EXPECT_EQ(f.window->OnCommand("undo"), Route::Ran);  // editing works again
}

TEST_F(MainDlgTest, CtrlWheelZoomsOnlyInsideTheTrackArea) {
    Import("My.Song.wav");
    f.window->show();
    const TrackView& view = *f.panel;
    ASSERT_TRUE(view.AtFit());
    const double fit = view.SecondsPerUnit();
    QWidget* track = f.control("audiotrack");
    const auto wheel = &MainDlgTest::Wheel;
    wheel(track, InView(50, 20), 120, Qt::NoModifier);
    EXPECT_EQ(view.SecondsPerUnit(), fit);  // without Ctrl the wheel does not zoom
    wheel(track, InView(50, 20), 120, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(view.SecondsPerUnit(), fit);
    wheel(track, InView(50, 20), 120, Qt::ControlModifier);
    const double in = view.SecondsPerUnit();
    EXPECT_LT(in, fit);
    wheel(f.button("cut"), {5, 5}, 120, Qt::ControlModifier);
    EXPECT_EQ(view.SecondsPerUnit(), in);  // outside the track
    ActivityLease exporting = f.session.TakeActivity(Activity::Exporting);
    wheel(track, InView(50, 20), -120, Qt::ControlModifier);
    EXPECT_EQ(view.SecondsPerUnit(), in);
    exporting.Release();
    wheel(track, InView(50, 20), -120, Qt::ControlModifier);
    EXPECT_EQ(view.SecondsPerUnit(), fit);
    wheel(track, InView(50, 20), -120, Qt::ControlModifier);
    EXPECT_EQ(view.SecondsPerUnit(), fit);  // at the limit: the whole audio fills the view
}

// A fitted view stays fitted, without a scroll bar, whatever length an edit, undo or redo
// leaves; a view zoomed in keeps its level.
TEST_F(MainDlgTest, AFittedViewStaysFittedAcrossEditsUndoAndRedo) {
    Import("long.wav");
    f.window->show();
    TrackView& view = *f.panel;
    ASSERT_TRUE(view.AtFit());
    const auto expectFitted = [&](const char* after) {
        SCOPED_TRACE(after);
        EXPECT_TRUE(view.AtFit());
        EXPECT_DOUBLE_EQ(view.SecondsPerUnit(), view.FitSecondsPerUnit());
        EXPECT_EQ(view.ScrollX(), 0);
        EXPECT_EQ(view.scroll()->horizontalScrollBar()->maximum(), 0);
    };
    f.panel->model().ShowSelection({10.0, 60.0});
    ASSERT_EQ(f.window->OnCommand("cut"), Route::Ran);
    f.window->WaitForJobs();
    ASSERT_NEAR(f.session.GetCurrentDuration(), 50.0, 1e-6);
    expectFitted("the cut");
    ASSERT_EQ(f.window->OnCommand("undo"), Route::Ran);
    expectFitted("undo");
    ASSERT_EQ(f.window->OnCommand("redo"), Route::Ran);
    expectFitted("redo");
    f.panel->model().ShowSelection({5.0, 5.0});
    ASSERT_EQ(f.window->OnCommand("paste"), Route::Ran);
    f.window->WaitForJobs();
    ASSERT_NEAR(f.session.GetCurrentDuration(), 100.0, 1e-6);
    expectFitted("the paste");

    view.ZoomTo(1);
    ASSERT_EQ(f.window->OnCommand("undo"), Route::Ran);
    EXPECT_FALSE(view.AtFit());
    EXPECT_EQ(view.SecondsPerUnit(), 1);
}

// One zoom step per notch of 120, however the wheel splits it; turning the other way starts
// a new count. The rows run in order: each starts where the last one left the zoom.
TEST_F(MainDlgTest, CtrlWheelStepsOncePerNotchOfAngle) {
    Import("long.wav");
    f.window->show();
    ASSERT_TRUE(f.panel->AtFit());
    const double fit = f.panel->SecondsPerUnit();
    ASSERT_GT(fit, 15);  // 100 s in less than 1,227 pixels
    const std::pair<std::vector<int>, double> cases[] = {
        {{30, 30, 30}, fit}, {{30}, 15},           {{240}, 1},    {{90, -30}, 1},
        {{-90}, 5},          {{-120, -120}, fit},  {{-120}, fit}, {{-30, 150}, 15},
    };
    int row = 0;
    for (const auto& [deltas, level] : cases) {
        SCOPED_TRACE(row++);
        for (int delta : deltas) Wheel(f.control("audiotrack"), InView(50, 20), delta, Qt::ControlModifier);
        EXPECT_EQ(f.panel->SecondsPerUnit(), level);
    }
}

TEST_F(MainDlgTest, CtrlASelectsEverything) {
    Import("My.Song.wav");
    f.window->show();
    f.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.window.get()));
    f.window->HoldCommands(kHeldByPlayback, true);  // as during playback: the group is off
    QTest::keyClick(f.window.get(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(f.panel->model().selection().end, 0.0);
    f.window->HoldCommands(kHeldByPlayback, false);
    QTest::keyClick(f.window.get(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(f.panel->model().selection().start, 0.0);
    EXPECT_GT(f.panel->model().selection().end, 11.9);
}

TEST_F(MainDlgTest, SelectAllAtACoarseZoomTakesTheExactEndSoACutRemovesEverything) {
    Import("long.wav");
    f.panel->ZoomTo(60);
    ASSERT_EQ(f.panel->SecondsPerUnit(), 60);  // a pixel is a third of a second
    ASSERT_EQ(f.window->OnCommand("select_all"), Route::Ran);
    EXPECT_EQ(f.panel->model().selection(), (Selection{0.0, 100.0}));
    EXPECT_EQ(Text("end_time"), QStringLiteral("01:40.00"));
    ASSERT_EQ(f.window->OnCommand("cut"), Route::Ran);
    f.window->WaitForJobs();
    EXPECT_EQ(f.session.historyIndex(), 1);
    EXPECT_EQ(f.session.GetCurrentFrames(), 0);
}

// After a click the keyboard stays where it was: Space or Enter does not press the button again.
TEST_F(MainDlgTest, AClickedButtonDoesNotTakeTheKeyboard) {
    Import("My.Song.wav");
    f.window->show();
    f.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.window.get()));
    f.panel->model().ShowSelection({1.0, 2.0});
    QTest::mouseClick(f.button("fade_in"), Qt::LeftButton);
    f.window->WaitForJobs();
    ASSERT_EQ(f.session.versionCount(), 2);
    EXPECT_NE(QApplication::focusWidget(), f.button("fade_in"));
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : f.window.get(), key);
    }
    EXPECT_EQ(f.session.versionCount(), 2);
    // Tab may reach them; a click does not.
    for (const QAbstractButton* button : f.window->findChildren<QAbstractButton*>()) {
        EXPECT_FALSE(button->focusPolicy() & Qt::ClickFocus) << button->objectName().toStdString();
    }
}

// A file handed over by a later start (or given to this one) opens through the open-file
// guards and question, then as a drop.
TEST_F(MainDlgTest, AHandedFileOpensAsADropAfterTheOpenFilesQuestion) {
    EXPECT_EQ(f.window->OpenHandedFile(MediaText("My.Song.wav")), Route::Ran);
    f.window->WaitForJobs();
    EXPECT_EQ(f.session.info().sourcePath, Media("My.Song.wav"));
    EXPECT_TRUE(f.dialogs.tips.empty());  // nothing was open: nothing to ask

    ActivityLease exporting = f.session.TakeActivity(Activity::Exporting);
    EXPECT_EQ(f.window->OpenHandedFile(MediaText("other.flac")), Route::Refused);
    exporting.Release();
    EXPECT_TRUE(f.dialogs.tips.empty());

    f.dialogs.tipAnswers = {kTipCancel, kTipOk};
    EXPECT_EQ(f.window->OpenHandedFile(MediaText("other.flac")), Route::Refused);
    EXPECT_EQ(f.session.info().sourcePath, Media("My.Song.wav"));
    EXPECT_EQ(f.window->OpenHandedFile(MediaText("other.flac")), Route::Ran);
    f.window->WaitForJobs();
    EXPECT_EQ(f.dialogs.TipTexts(), QStringList(2, text::T(text::kCloseAndOpen)));
    EXPECT_EQ(f.session.info().sourcePath, Media("other.flac"));
    EXPECT_EQ(Page(), 1);
}

TEST_F(MainDlgTest, MaximiseAndRestoreSwapTheirButtons) {
    f.window->show();
    ASSERT_EQ(f.window->OnCommand("maximize"), Route::Ran);
    ASSERT_TRUE(test::WaitUntil([&] { return f.window->isMaximized(); }));
    EXPECT_TRUE(f.button("maximize")->isHidden());
    EXPECT_FALSE(f.button("restore")->isHidden());
    ASSERT_EQ(f.window->OnCommand("restore"), Route::Ran);
    ASSERT_TRUE(test::WaitUntil([&] { return !f.window->isMaximized(); }));
    EXPECT_FALSE(f.button("maximize")->isHidden());
    EXPECT_TRUE(f.button("restore")->isHidden());
}

TEST_F(MainDlgTest, ClosingEmptiesTheWorkingFolder) {
    Import("My.Song.wav");
    AddVersion();
    ASSERT_FALSE(std::filesystem::is_empty(f.work.path()));
    f.window->show();
    f.dialogs.tipAnswers = {kTipOk};  // the version is not exported: the close asks first
    f.window->close();  // the window manager's close goes the same way
    EXPECT_TRUE(f.window->closed());
    EXPECT_TRUE(std::filesystem::is_empty(f.work.path()));
}

std::vector<std::filesystem::path> Mp3Files(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".mp3") found.push_back(entry.path());
    }
    return found;
}

TEST_F(MainDlgTest, AnEditTheEngineCannotWriteShowsANoticeAndChangesNothing) {
    Import("My.Song.wav");
    f.panel->model().ShowSelection({1.0, 2.0});
    std::filesystem::remove(f.session.GetCurrentVersionPath());  // the version vanished under the editor
    ASSERT_EQ(f.window->OnCommand("fade_in"), Route::Ran);
    f.window->WaitForJobs();
    EXPECT_EQ(f.dialogs.TipTexts(), QStringList{text::T(text::kEditFailed)});
    EXPECT_EQ(f.session.versionCount(), 1);
    EXPECT_EQ(f.session.historyIndex(), 0);
    EXPECT_EQ(f.panel->model().selection(), (Selection{1.0, 2.0}));
}

// Import, cut, undo and export through the window: the exported MP3 holds the version the
// history points to, beside the source, named from "file_name" and the time.
TEST_F(MainDlgTest, ImportCutUndoAndExportThroughTheWindow) {
    ScopedTempFolder source("vt-window-source");
    ASSERT_TRUE(vt::test::MakeTone(source.path() / "Take.One.flac", 48000, 1, 3.0));
    f.window->OnFilesDropped({QString::fromStdString((source.path() / "Take.One.flac").string())});
    f.window->WaitForJobs();
    ASSERT_EQ(Page(), 1);
    f.panel->model().ShowSelection({0.5, 2.0});
    ASSERT_EQ(f.window->OnCommand("cut"), Route::Ran);
    f.window->WaitForJobs();
    ASSERT_EQ(f.session.historyIndex(), 1);
    EXPECT_NEAR(f.session.GetCurrentDuration(), 1.5, 1e-9);
    EXPECT_EQ(GetFileSize64(f.session.ClipboardPath()), 72000 * 2);  // 1.5 s of mono
    ASSERT_EQ(f.window->OnCommand("undo"), Route::Ran);
    ASSERT_EQ(f.session.historyIndex(), 0);

    ASSERT_EQ(f.window->OnCommand("export"), Route::Ran);
    EXPECT_EQ(f.session.activity(), Activity::Exporting);  // taken before the thread runs
    EXPECT_EQ(f.window->OnCommand("export"), Route::Refused);
    EXPECT_EQ(f.window->OnCommand("cut"), Route::Refused);
    f.dialogs.tipAnswers = {kTipOk};  // the notice's button opens the folder
    f.window->WaitForJobs();
    EXPECT_FALSE(f.session.IsBusy());
    EXPECT_FALSE(f.window->progressDialog()->isVisible());

    const auto written = Mp3Files(source.path());
    ASSERT_EQ(written.size(), 1u);
    ASSERT_EQ(f.dialogs.TipTexts(), QStringList{text::T(text::kExportDone)});
    EXPECT_EQ(f.dialogs.tips.back().line1, QString::fromStdString(written[0].string()));
    EXPECT_EQ(f.dialogs.tips.back().ok, text::T(text::kOpenFolder));
    EXPECT_EQ(f.dialogs.urls.back(), QUrl::fromLocalFile(QString::fromStdString(source.path().string())));
    const std::string name = written[0].filename().string();
    EXPECT_EQ(name.rfind("Take_", 0), 0u) << name;
    EXPECT_EQ(name.size(), std::string("Take_2024-05-06-07-08-09.mp3").size()) << name;
    const auto facts = vt::test::Probe(written[0]);
    EXPECT_EQ(facts.codec, "mp3");
    EXPECT_EQ(facts.rate, 48000);
    EXPECT_EQ(facts.channels, 2);
    EXPECT_EQ(facts.bitRate, 320000);
    const auto decoded = vt::test::FfmpegDecode(written[0]);
    EXPECT_NEAR(static_cast<double>(decoded.size()) / 2 / 48000, 3.0, 0.1);
    EXPECT_EQ(f.session.historyIndex(), 0);
    EXPECT_EQ(f.session.versionCount(), 2);
}

// Picks the entry of the box `name` that shows `item`, as a click in its list does.
void Choose(const WindowFixture& f, const char* name, const QString& item) {
    auto* box = qobject_cast<QComboBox*>(f.control(name));
    ASSERT_NE(box, nullptr) << name;
    const int at = box->findText(item);
    ASSERT_GE(at, 0) << item.toStdString();
    box->setCurrentIndex(at);
}

// The quality box follows the format: each lossy format offers its own bit rates (the Vorbis
// qualities) from its default, the others have none to choose.
TEST_F(MainDlgTest, TheFormatBoxesGiveTheExportsFormatAndQuality) {
    auto* quality = qobject_cast<QComboBox*>(f.control("combo_quality"));
    EXPECT_EQ(f.window->exportFormat(), (ExportFormat{ExportFormatKind::Mp3, 320}));
    EXPECT_EQ(quality->currentText(), QStringLiteral("320 kbps"));
    struct Row {
        QString format;
        ExportFormat expected;
        QStringList offered;
    } rows[] = {
        {QStringLiteral("Opus"), {ExportFormatKind::Opus, 160}, {"96 kbps", "128 kbps", "160 kbps", "192 kbps", "256 kbps"}},
        {QStringLiteral("WAV"), {ExportFormatKind::Wav, 0}, {text::T(text::kLossless)}},
        {QStringLiteral("M4A/AAC"), {ExportFormatKind::M4a, 256}, {"128 kbps", "192 kbps", "256 kbps", "320 kbps"}},
        {QStringLiteral("FLAC"), {ExportFormatKind::Flac, 0}, {text::T(text::kLossless)}},
        {QStringLiteral("Vorbis"), {ExportFormatKind::Vorbis, 6}, {}},
        {text::T(text::kFormatOfSource), {ExportFormatKind::Source, 0}, {text::T(text::kQualityOfSource)}},
        {QStringLiteral("MP3"), {ExportFormatKind::Mp3, 320}, {"128 kbps", "192 kbps", "256 kbps", "320 kbps"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format.toStdString());
        Choose(f, "combo_format", row.format);
        EXPECT_EQ(f.window->exportFormat(), row.expected);
        EXPECT_EQ(quality->isEnabled(), row.expected.quality != 0);
        QStringList offered;
        for (int i = 0; i < quality->count(); ++i) offered << quality->itemText(i);
        if (!row.offered.isEmpty()) {
            EXPECT_EQ(offered, row.offered);
        }
        if (row.expected.kind == ExportFormatKind::Vorbis) {
            EXPECT_EQ(offered.size(), 8);  // 3 to 10
            EXPECT_EQ(quality->currentText(), text::T(text::kVorbisQuality).arg(6));
        }
    }
    Choose(f, "combo_format", QStringLiteral("Opus"));
    Choose(f, "combo_quality", QStringLiteral("96 kbps"));
    EXPECT_EQ(f.window->exportFormat(), (ExportFormat{ExportFormatKind::Opus, 96}));
}

// The format chosen in the window is the one written: FLAC beside the source, named with its
// own extension, exactly the working audio.
TEST_F(MainDlgTest, TheChosenFormatIsWhatTheExportWrites) {
    ScopedTempFolder source("vt-window-source");
    ASSERT_TRUE(vt::test::MakeTone(source.path() / "Take.wav", 44100, 2, 2.0));
    f.window->OnFilesDropped({QString::fromStdString((source.path() / "Take.wav").string())});
    f.window->WaitForJobs();
    f.panel->model().ShowSelection({0.5, 1.0});
    ASSERT_EQ(f.window->OnCommand("cut"), Route::Ran);
    f.window->WaitForJobs();
    Choose(f, "combo_format", QStringLiteral("FLAC"));
    ASSERT_EQ(f.window->OnCommand("export"), Route::Ran);
    f.window->WaitForJobs();
    ASSERT_EQ(f.dialogs.TipTexts(), QStringList{text::T(text::kExportDone)});
    const std::filesystem::path written = f.dialogs.tips.back().line1.toStdString();
    EXPECT_EQ(written.parent_path(), source.path());
    EXPECT_EQ(written.extension(), ".flac");
    EXPECT_EQ(vt::test::Probe(written).codec, "flac");
    EXPECT_TRUE(vt::test::FfmpegDecode(written) == vt::test::ReadPcm(f.session.GetCurrentVersionPath()))
        << "the FLAC is not exactly the working audio";
}

TEST_F(MainDlgTest, AFailedExportShowsANoticeAndLeavesNoFile) {
    Import("My.Song.wav");
    f.window->findChild<QRadioButton*>("radio_custom")->setChecked(true);
    qobject_cast<QLineEdit*>(f.control("txt_outpath"))->setText(QStringLiteral("/proc"));  // nothing can be created there
    ASSERT_EQ(f.window->OnCommand("export"), Route::Ran);
    f.window->WaitForJobs();
    EXPECT_EQ(f.dialogs.TipTexts(), QStringList{text::T(text::kExportFailed)});
    EXPECT_FALSE(f.session.IsBusy());
    EXPECT_FALSE(f.window->progressDialog()->isVisible());
    EXPECT_EQ(f.window->OnCommand("undo"), Route::Ran);
}

// A desktop without a program for folders: the notice names the folder instead.
TEST_F(MainDlgTest, OpenFolderWithoutAProgramForFoldersShowsTheFolder) {
    ScopedTempFolder source("vt-window-source");
    ASSERT_TRUE(vt::test::MakeTone(source.path() / "Take.flac", 8000, 1, 1.0));
    f.window->OnFilesDropped({QString::fromStdString((source.path() / "Take.flac").string())});
    f.window->WaitForJobs();
    f.dialogs.urlOpens = false;
    f.dialogs.tipAnswers = {kTipOk};  // the notice's button opens the folder
    ASSERT_EQ(f.window->OnCommand("export"), Route::Ran);
    f.window->WaitForJobs();
    ASSERT_EQ(Mp3Files(source.path()).size(), 1u);
    const QString folder = QString::fromStdString(source.path().string());
    ASSERT_EQ(f.dialogs.urls.size(), 1u);
    EXPECT_EQ(f.dialogs.urls.back(), QUrl::fromLocalFile(folder));
    ASSERT_EQ(f.dialogs.tips.size(), 2u);
    EXPECT_EQ(f.dialogs.tips[1].text, text::T(text::kOpenFolderFailed) + folder);
    EXPECT_TRUE(f.dialogs.tips[1].cancel.isEmpty());
}

}  // namespace
}  // namespace vt::ui
