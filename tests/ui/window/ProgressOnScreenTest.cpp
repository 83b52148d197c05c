// The progress window on a real X display (Xvfb, started here, without a window manager, as on
// a bare display): what the screen shows where the dialog stands mid-job is the dialog's own
// painted content, above the main window, also after the main window is raised as a later
// start raises it, idle and with processes spinning on both cores.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/ProgressGate.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/dialogs/ProgressDlg.h"

namespace vt::ui {
namespace {

// Xvfb on a display it picks itself, made this process's display before the application
// object is made. Stopped (by its id) when the tests end.
class XvfbDisplay : public ::testing::Environment {
public:
    void SetUp() override {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        server_ = ::fork();
        if (server_ == 0) {
            ::close(ready[0]);
            const std::string fd = std::to_string(ready[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ready[1]);
        ASSERT_GT(server_, 0);
        std::string number;
        char c = 0;
        while (::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(ready[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start";
        ::setenv("DISPLAY", (":" + number).c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    void TearDown() override {
        if (server_ <= 0) return;
        ::kill(server_, SIGTERM);
        ::waitpid(server_, nullptr, 0);
    }

private:
    pid_t server_ = -1;
};

[[maybe_unused]] ::testing::Environment* const kDisplay = ::testing::AddGlobalTestEnvironment(new XvfbDisplay);

// Processes that keep both cores busy while they live; each ended by its id.
class Spinners {
public:
    explicit Spinners(int count) {
        for (int i = 0; i < count; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                volatile unsigned long turns = 0;
                for (;;) turns = turns + 1;
            }
            if (pid > 0) pids_.push_back(pid);
        }
    }
    ~Spinners() {
        for (const pid_t pid : pids_) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

private:
    std::vector<pid_t> pids_;
};

// Holds the job at 30 % until opened.
using Gate = vt::test::ProgressGate;

// The share of the dialog's pixels that the screen shows as the dialog paints them.
double ShareShownAsPainted(const SProgressDlg& dialog) {
    const QImage painted = const_cast<SProgressDlg&>(dialog).grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect area(dialog.mapToGlobal(QPoint(0, 0)), dialog.size());
    const QImage shown =
        QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage().convertToFormat(
            QImage::Format_RGB32);
    if (shown.size() != painted.size()) return 0;
    long long same = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb a = shown.pixel(x, y), b = painted.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) <= 24) ++same;
        }
    }
    return static_cast<double>(same) / (static_cast<double>(shown.width()) * shown.height());
}

TEST(ProgressOnScreen, TheDialogShowsItsContentAboveTheMainWindowMidJob) {
    ScopedTempFolder media("vt-progress-media");
    ASSERT_TRUE(vt::test::MakeTone(media.path() / "song.wav", 44100, 2, 60.0));
    for (const int spinning : {0, 2}) {
        SCOPED_TRACE(testing::Message() << spinning << " cores kept busy");
        Gate gate(30);
        test::WindowFixture f;
        // The job held at the gate goes on before the window closes, whatever failed.
        const struct OpenAtEnd {
            Gate& gate;
            ~OpenAtEnd() { gate.Open(); }
        } openAtEnd{gate};
        f.window->move(0, 0);
        f.window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.window.get()));
        f.window->OnFilesDropped({QString::fromStdString((media.path() / "song.wav").string())});
        f.window->WaitForJobs();
        ASSERT_TRUE(f.session.hasFile());
        f.panel->model().ShowSelection({0.0, 60.0});

        Spinners busy(spinning);
        f.window->controller().SetProgressTap(&gate);
        ASSERT_EQ(f.window->OnCommand("fade_in"), CMainDlg::Route::Ran);
        const SProgressDlg& dialog = *f.window->progressDialog();
        ASSERT_TRUE(test::WaitUntil([&] { return gate.reached() && dialog.isVisible(); }, 30000));
        const double firstShown = [&] {
            double share = 0;
            test::WaitUntil([&] { return (share = ShareShownAsPainted(dialog)) > 0.98; }, 10000);
            return share;
        }();
        EXPECT_GT(firstShown, 0.98) << "the dialog is not painted on the screen";

        // A later start raises the main window; the dialog stays over it. Until the main window
        // has repainted what the raise uncovered, the screen still shows the dialog there.
        struct ExposeCounter : QObject {
            int exposed = 0;
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Expose) ++exposed;
                return false;
            }
        } mainExposed;
        f.window->windowHandle()->installEventFilter(&mainExposed);
        f.window->showNormal();
        f.window->raise();
        f.window->activateWindow();
        ASSERT_TRUE(test::WaitUntil([&] { return mainExposed.exposed > 0; }));
        const double afterRaise = [&] {
            double share = 0;
            test::WaitUntil([&] { return (share = ShareShownAsPainted(dialog)) > 0.98; }, 10000);
            return share;
        }();
        f.window->windowHandle()->removeEventFilter(&mainExposed);
        EXPECT_GT(afterRaise, 0.98) << "the dialog is under the main window";

        gate.Open();
        f.window->WaitForJobs();
        f.window->controller().SetProgressTap(nullptr);
    }
}

}  // namespace
}  // namespace vt::ui
