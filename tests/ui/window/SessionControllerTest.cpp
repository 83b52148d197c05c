// The session controller under the real window: every long job runs off the UI thread under
// its lease, a second job of any kind is refused meanwhile, and Cancel from the progress
// dialog ends a job leaving the session, the working folder and the window as they were.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "engine/Effects.h"
#include "tests/support/ProgressGate.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/dialogs/ProgressDlg.h"
#include "ui/look/Texts.h"

namespace vt::ui {
namespace {

using Route = CMainDlg::Route;
namespace fs = std::filesystem;

using Gate = vt::test::ProgressGate;

class SessionControllerTest : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        media_ = new ScopedTempFolder("vt-controller-media");
        ASSERT_TRUE(vt::test::MakeTone(Media("song.wav"), 44100, 2, 20.0));
        ASSERT_TRUE(vt::test::MakeTone(Media("other.flac"), 22050, 1, 20.0));
        // Long enough that a fade over it outlasts many turns of the event loop.
        ASSERT_TRUE(vt::test::MakeTone(Media("long.wav"), 44100, 2, 240.0));
    }
    static void TearDownTestSuite() {
        delete media_;
        media_ = nullptr;
    }
    static fs::path Media(const std::string& name) { return media_->path() / name; }
    static QString MediaText(const std::string& name) { return QString::fromStdString(Media(name).string()); }

    void TearDown() override {
        // A job held at a gate must go on before the window closes.
        if (gate_) gate_->Open();
        f.window->WaitForJobs();
        f.window->controller().SetProgressTap(nullptr);
    }

    // A new window over an empty session, for the next row of a table.
    void Reopen() {
        TearDown();
        gate_.reset();
        f.window->OnClose();
        f.window.reset();
        ASSERT_TRUE(f.session.Close());
        f.window = std::make_unique<CMainDlg>(f.session, f.dialogs);
        f.panel = &f.window->panel();
        f.dialogs.tips.clear();
        f.dialogs.tipAnswers.clear();
    }

    void Import(const std::string& name) {
        f.window->OnFilesDropped({MediaText(name)});
        f.window->WaitForJobs();
        ASSERT_TRUE(f.session.hasFile());
    }
    void ExportInto(const fs::path& folder) {
        f.window->findChild<QRadioButton*>("radio_custom")->setChecked(true);
        qobject_cast<QLineEdit*>(f.control("txt_outpath"))->setText(QString::fromStdString(folder.string()));
    }
    // The insert dialog chose `name`; the insertion starts now.
    void InsertFile(const std::string& name) {
        ASSERT_EQ(f.window->OnCommand("insert_audio"), Route::Ran);
        f.dialogs.insertActions.startInsertFile(Media(name));
        QCoreApplication::sendPostedEvents(f.window.get(), QEvent::MetaCall);
    }
    Gate& SetGate(int holdAt) {
        gate_ = std::make_unique<Gate>(holdAt);
        f.window->controller().SetProgressTap(gate_.get());
        return *gate_;
    }
    int Page() const { return f.window->findChild<QStackedWidget*>("tab_main")->currentIndex(); }
    const SProgressDlg* Progress() const { return f.window->progressDialog(); }
    QPushButton* CancelButton() const { return Progress()->findChild<QPushButton*>("btn_cancel"); }

    static ScopedTempFolder* media_;
    std::unique_ptr<Gate> gate_;  // before the window: it outlives the job held at it
    test::WindowFixture f;
    ScopedTempFolder out{"vt-controller-out"};
};

ScopedTempFolder* SessionControllerTest::media_ = nullptr;

// One way to start each kind of job from the window, with what it needs arranged first.
struct JobCase {
    const char* name;
    Activity activity;
    std::function<void(SessionControllerTest&)> arrange;
    std::function<void(SessionControllerTest&)> start;
};

const JobCase kJobs[] = {
    {"import", Activity::Importing, [](SessionControllerTest&) {},
     [](SessionControllerTest& t) { t.f.window->OnFilesDropped({SessionControllerTest::MediaText("song.wav")}); }},
    {"insert file", Activity::Inserting,
     [](SessionControllerTest& t) {
         t.Import("song.wav");
         t.f.panel->model().ShowSelection({5.0, 5.0});
     },
     [](SessionControllerTest& t) { t.InsertFile("other.flac"); }},
    {"edit", Activity::Editing,
     [](SessionControllerTest& t) {
         t.Import("song.wav");
         t.f.panel->model().ShowSelection({1.0, 15.0});
     },
     [](SessionControllerTest& t) { ASSERT_EQ(t.f.window->OnCommand("fade_in"), Route::Ran); }},
    {"export", Activity::Exporting,
     [](SessionControllerTest& t) {
         t.Import("song.wav");
         t.ExportInto(t.out.path());
     },
     [](SessionControllerTest& t) { ASSERT_EQ(t.f.window->OnCommand("export"), Route::Ran); }},
};

// While any job holds the session (its lease stays until the window has handled the outcome),
// every other start is refused with Busy naming the holder, a file handed by a later start is
// refused without a question, and the job ends as if alone.
TEST_F(SessionControllerTest, AJobsLeaseRefusesEveryOtherJobAndAHandedFile) {
    for (const JobCase& job : kJobs) {
        SCOPED_TRACE(job.name);
        Reopen();
        job.arrange(*this);
        const int versions = f.session.versionCount();
        job.start(*this);
        ASSERT_EQ(f.session.activity(), job.activity) << "the command returned before its job ended";
        SessionController& controller = f.window->controller();
        ASSERT_TRUE(controller.busy());

        int called = 0;
        const std::pair<const char*, std::function<Status()>> others[] = {
            {"import", [&] { return controller.StartImport(Media("other.flac"), [&](ImportEnd&) { ++called; }); }},
            {"insert", [&] { return controller.StartInsertFile(Media("other.flac"), {}, [&](InsertEnd&) { ++called; }); }},
            {"edit", [&] { return controller.StartEdit(&vt::OnFadeOut, {0.0, 1.0}, [&](EditEnd&) { ++called; }); }},
            {"export",
             [&] { return controller.StartExport(f.session.BuildExportRequest(out.path(), "x", 0), [&](ExportEnd&) { ++called; }); }},
        };
        for (const auto& [other, startOther] : others) {
            const Status refused = startOther();
            EXPECT_EQ(refused.kind(), ErrorKind::Busy) << other;
            EXPECT_NE(refused.message().find(DescribeActivity(job.activity)), std::string::npos) << refused.message();
        }
        f.dialogs.tipAnswers = {kTipOk};  // were the window to ask, it would be told to go on
        EXPECT_EQ(f.window->OpenHandedFile(MediaText("other.flac")), Route::Refused);
        f.dialogs.tipAnswers.clear();
        // Keys and buttons that would start another job start nothing.
        for (const char* command : {"export", "cut", "undo", "open_file", "delete", "remove_silence"}) {
            (void)f.window->OnCommand(command);
            EXPECT_EQ(f.session.activity(), job.activity) << command;
        }

        ASSERT_TRUE(test::WaitUntil([&] { return !controller.busy(); }));
        EXPECT_EQ(called, 0);
        EXPECT_FALSE(f.session.IsBusy());
        EXPECT_TRUE(f.dialogs.tips.empty() || job.activity == Activity::Exporting) << f.dialogs.TipTexts().join(' ').toStdString();
        EXPECT_EQ(f.session.info().sourcePath, Media("song.wav"));
        const bool addsVersion = job.activity == Activity::Editing || job.activity == Activity::Inserting;
        EXPECT_EQ(f.session.versionCount(), addsVersion ? versions + 1 : std::max(versions, 1));
    }
}

// The UI thread keeps turning while an edit runs: a timer fires between the command and the
// edit's outcome, and the command itself returns at once.
TEST_F(SessionControllerTest, TheEventLoopRunsWhileAnEditRuns) {
    Import("long.wav");
    f.panel->model().ShowSelection({0.0, 240.0});
    int ticksWhileEditing = 0;
    QTimer probe;
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (f.session.activity() == Activity::Editing) ++ticksWhileEditing;
    });
    probe.start();
    ASSERT_EQ(f.window->OnCommand("fade_out"), Route::Ran);
    EXPECT_EQ(f.session.activity(), Activity::Editing);
    ASSERT_TRUE(test::WaitUntil([&] { return !f.window->controller().busy(); }, 60000));
    probe.stop();
    EXPECT_GT(ticksWhileEditing, 0);
    EXPECT_EQ(f.session.historyIndex(), 1);
    EXPECT_EQ(f.panel->model().selection(), (Selection{0.0, 240.0}));
    EXPECT_TRUE(f.dialogs.tips.empty());
    EXPECT_FALSE(Progress()->isVisible());
}

// An edit runs on the job's thread under the controller's Editing lease; once it has run half a
// second the progress dialog shows what it reported, and its Cancel reaches the edit's stop. A
// stand-in edit that reports and then waits for its stop, as the engine's edits stop at their
// next block.
TEST_F(SessionControllerTest, AnEditShowsProgressAfterHalfASecondAndCancelReachesItsStop) {
    Import("song.wav");
    SessionController& controller = f.window->controller();
    QElapsedTimer since;
    // The delay's timer runs from the start; a progress while it still runs came too early.
    int progressBeforeTheDelay = 0;
    QObject::connect(&controller, &SessionController::Progress, [&](int) {
        if (controller.progressDelay().isActive()) ++progressBeforeTheDelay;
    });
    std::atomic<bool> onUiThread{true};
    std::atomic<bool> heldForEditing{false};
    Status ended;
    since.start();
    ASSERT_TRUE(controller.StartEdit(
        [&](AudioManage& session, Selection selection, const EditJob& job) {
            onUiThread = QThread::currentThread() == f.window->thread();
            heldForEditing = job.held && session.HeldBy(*job.held, Activity::Editing);
            if (job.control.progress) job.control.progress->OnProgress("edit", 30, 100);
            QElapsedTimer waited;
            waited.start();
            while (!job.control.stopRequested() && waited.elapsed() < 20000) QThread::msleep(1);
            return EditResult{Status::Fail(ErrorKind::Cancelled, "stopped"), selection};
        },
        {1.0, 2.0}, [&](EditEnd& end) { ended = end.result.status; }));
    EXPECT_TRUE(controller.progressDelay().isActive());
    // Its report came at once; it shows once the edit has run half a second, after the timer.
    ASSERT_TRUE(test::WaitUntil([&] { return Progress()->isVisible() && Progress()->value() == 30; }));
    EXPECT_EQ(progressBeforeTheDelay, 0);
    QTest::mouseClick(CancelButton(), Qt::LeftButton);
    ASSERT_TRUE(test::WaitUntil([&] { return !controller.busy(); }));
    EXPECT_LT(since.elapsed(), 10000) << "the stop did not reach the edit";
    EXPECT_EQ(ended.kind(), ErrorKind::Cancelled);
    EXPECT_FALSE(onUiThread);
    EXPECT_TRUE(heldForEditing);
    EXPECT_FALSE(f.session.IsBusy());
    EXPECT_FALSE(Progress()->isVisible());
    EXPECT_TRUE(f.dialogs.tips.empty());
    EXPECT_EQ(f.session.versionCount(), 1);
}

// Every job, whatever its kind, shows the progress dialog once, and only after the delay's
// timer has fired: it runs from the start, and at the show it has stopped while the job still
// runs, which only its firing does (the job is held at its first report until then).
TEST_F(SessionControllerTest, EveryJobShowsItsProgressOnceAfterTheDelay) {
    for (const JobCase& job : kJobs) {
        SCOPED_TRACE(job.name);
        Reopen();
        job.arrange(*this);
        SessionController& controller = f.window->controller();
        struct ShowCounter : QObject {
            const QTimer* delay = nullptr;
            int shows = 0, hides = 0, showsWhileDelayRuns = 0;
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Show) {
                    ++shows;
                    if (delay->isActive()) ++showsWhileDelayRuns;
                }
                if (event->type() == QEvent::Hide) ++hides;
                return false;
            }
        } counter;
        counter.delay = &controller.progressDelay();
        auto* dialog = const_cast<SProgressDlg*>(Progress());
        dialog->installEventFilter(&counter);
        Gate& gate = SetGate(0);
        job.start(*this);
        EXPECT_TRUE(controller.progressDelay().isActive());
        EXPECT_FALSE(Progress()->isVisible());
        ASSERT_TRUE(test::WaitUntil([&] { return gate.reached() && Progress()->isVisible(); }));
        EXPECT_TRUE(controller.busy());
        EXPECT_EQ(counter.showsWhileDelayRuns, 0);
        gate.Open();
        ASSERT_TRUE(test::WaitUntil([&] { return !controller.busy(); }, 60000));
        EXPECT_FALSE(Progress()->isVisible());
        EXPECT_EQ(counter.shows, 1);
        EXPECT_EQ(counter.hides, 1);
        dialog->removeEventFilter(&counter);
    }
}

// Cancel from the progress dialog, at the job's first report and in its middle: the job ends
// as Cancelled, and the session, the working folder, the output folder and the window are as
// before the command, with no notice.
struct CancelPoint {
    const char* name;
    int holdAt;  // percent
};
const CancelPoint kCancelPoints[] = {{"at the start", 0}, {"in the middle", 50}};

void CancelFromTheDialog(SessionControllerTest& t, const JobCase& job, const CancelPoint& point) {
    auto& f = t.f;
    job.arrange(t);
    f.dialogs.tips.clear();
    const auto folderBefore = vt::test::Snapshot(f.work.path());
    const int versions = f.session.versionCount();
    const int index = f.session.historyIndex();
    const Selection selection = f.panel->model().selection();
    const int page = t.Page();
    Gate& gate = t.SetGate(point.holdAt);

    job.start(t);
    ASSERT_TRUE(test::WaitUntil([&] { return gate.reached() && t.Progress()->isVisible(); }));
    QTest::mouseClick(t.CancelButton(), Qt::LeftButton);
    EXPECT_FALSE(t.CancelButton()->isEnabled());  // asked once
    gate.Open();
    ASSERT_TRUE(test::WaitUntil([&] { return !f.window->controller().busy(); }));

    EXPECT_FALSE(f.session.IsBusy());
    EXPECT_FALSE(t.Progress()->isVisible());
    EXPECT_TRUE(f.dialogs.tips.empty()) << f.dialogs.TipTexts().join(' ').toStdString();
    EXPECT_EQ(f.session.versionCount(), versions);
    EXPECT_EQ(f.session.historyIndex(), index);
    EXPECT_EQ(vt::test::Snapshot(f.work.path()), folderBefore);
    EXPECT_TRUE(fs::is_empty(t.out.path()));
    EXPECT_EQ(t.Page(), page);
    if (f.session.hasFile()) {
        EXPECT_EQ(f.panel->model().selection(), selection);
    }
    for (const char* id : {"open_file", "play"}) EXPECT_TRUE(f.buttonEnabled(id)) << id;
    for (const char* name : {"btn_view", "btn_effect"}) EXPECT_TRUE(f.enabled(name)) << name;
    EXPECT_EQ(f.buttonEnabled("export"), f.session.hasFile());
}

TEST_F(SessionControllerTest, CancelFromTheDialogLeavesNothingForImportInsertAndExport) {
    for (const JobCase& job : kJobs) {
        if (job.activity == Activity::Editing) continue;  // below
        for (const CancelPoint& point : kCancelPoints) {
            SCOPED_TRACE(std::string(job.name) + ", " + point.name);
            Reopen();
            CancelFromTheDialog(*this, job, point);
        }
    }
}

// An edit honours its stop: cancelled at its first report or in its middle, it leaves nothing.
TEST_F(SessionControllerTest, CancelFromTheDialogLeavesNothingForAnEdit) {
    for (const CancelPoint& point : kCancelPoints) {
        SCOPED_TRACE(point.name);
        Reopen();
        CancelFromTheDialog(*this, kJobs[2], point);
    }
}

}  // namespace
}  // namespace vt::ui
