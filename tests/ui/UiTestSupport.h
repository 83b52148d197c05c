#pragma once
// What the widget tests share: one application object under the offscreen platform, waiting
// for posted events, and a main window over a session in a private folder.

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <ostream>

#include "base/ScopedTempFolder.h"
#include "codec/ExportFormat.h"
#include "engine/AudioManage.h"
#include "tests/ui/ScriptedDialogs.h"
#include "ui/window/MainDlg.h"
#include "ui/window/SessionController.h"
#include "ui/track/AudioTrack.h"
#include "ui/track/TrackView.h"

namespace vt {
// A format as its name and quality in test failures ("vorbis 6").
inline void PrintTo(const ExportFormat& format, std::ostream* out) {
    *out << ExportFormatName(format.kind) << ' ' << format.quality;
}
}  // namespace vt

namespace vt::ui::test {

inline QApplication& TestApp() {
    static int argc = 1;
    static char name[] = "vt_ui_tests";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Handles events until `done` holds or `ms` have passed; returns `done()`.
inline bool WaitUntil(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

// A progress tap that holds the job's thread at its first report until the controller's
// progress delay has fired, so that a short job still shows its progress (its later reports
// then go out as they come). The UI thread must turn its event loop meanwhile (WaitUntil,
// not a blocking wait for the job).
class HoldUntilProgressShows : public IProgressHandler {
public:
    explicit HoldUntilProgressShows(SessionController& controller) {
        QObject::connect(&controller.progressDelay(), &QTimer::timeout, [this] { fired_ = true; });
    }
    void OnProgress(const std::string&, std::int64_t, std::int64_t) override { Hold(); }
    void OnProgressEx(const std::string&, std::int64_t, std::int64_t) override { Hold(); }

private:
    void Hold() {
        if (held_.exchange(true)) return;
        for (int waited = 0; !fired_ && waited < 20000; ++waited) QThread::msleep(1);
    }
    std::atomic<bool> fired_{false};
    std::atomic<bool> held_{false};
};

// A main window with scripted dialogs over its own working folder.
struct WindowFixture {
    WindowFixture() : session(work.path()) {
        TestApp();
        window = std::make_unique<CMainDlg>(session, dialogs);
        panel = &window->panel();
    }
    ~WindowFixture() {
        if (!window->closed()) window->OnClose();
    }

    // A control by its name in the layout, and a command's button by the command's id.
    QWidget* control(const char* name) const { return window->control(name); }
    QWidget* button(const char* commandId) const { return window->commandButton(commandId); }
    bool enabled(const char* name) const { return control(name)->isEnabled(); }
    bool buttonEnabled(const char* commandId) const { return button(commandId)->isEnabled(); }

    ScopedTempFolder work{"vt-window-work"};
    AudioManage session;
    ScriptedDialogs dialogs;
    TrackView* panel = nullptr;
    std::unique_ptr<CMainDlg> window;
};

}  // namespace vt::ui::test
