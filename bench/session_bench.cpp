// Whether the window's event loop keeps running through a whole session, and how fast a long
// job ends once stopped:
//  1. the real main window (offscreen platform) through a session on a 60-minute and a 3-hour
//     44.1 kHz stereo file: import, cut, paste, delete, fade, silence removal, undo, redo,
//     export and return to source. A 5 ms timer on the UI thread measures its own lateness;
//     per step it prints the longest stall of the event loop and the wall time. Target: no
//     stall of 50 ms or more in any step;
//  2. on the 3-hour file, through the engine: the time from a stop request (1 s into the job)
//     to the job's end for an import, a fade over the whole file and an export. Target under
//     200 ms.
// The window is driven only as a user drives it: a handed file, the named commands, the
// track's selection, and waiting while the session is held or a progress dialog shows.
//
//     build/bin/session_bench [SESSIONS=60,180] [CANCEL=180]
//
// SESSIONS: the lengths of the window sessions in minutes; CANCEL: the length of the cancel
// section's file (0 leaves the section out). The media and working files go to a folder under
// $TMPDIR removed at the end (the 3-hour session needs about 15 GB); VT_BENCH_DIR names a
// folder that keeps the source files, reused by the next run.
//
// Exit status: 0 when every target was met, 2 when one was missed, 1 when a step failed.

#include <sys/stat.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "base/ScopedTempFolder.h"
#include "bench/LoadAverage.h"
#include "bench/SessionCancel.h"
#include "bench/StallProbe.h"
#include "engine/AudioManage.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/ScriptedDialogs.h"
#include "ui/window/MainDlg.h"
#include "ui/dialogs/ProgressDlg.h"
#include "ui/track/AudioTrack.h"
#include "ui/track/TrackView.h"

namespace {

namespace fs = std::filesystem;
using vt::bench::LoadAverage;
using vt::bench::StallProbe;
using vt::ui::CMainDlg;

constexpr double kCancelTargetMs = 200.0;
constexpr double kStopAfterSeconds = 1.0;
// Run before and after every step: the probe ticks before the step starts, and what the end
// of a step posts (repaints, queued reports) counts with that step.
constexpr int kSettleMs = 100;
constexpr int kStepTimeoutMs = 30 * 60 * 1000;
constexpr const char* kIdleStep = "idle, no command";
constexpr int kGraceMs = 2000;

double Milliseconds(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

// Runs the event loop (the probe's timer with it) until `done` holds or `timeoutMs` passed.
bool RunLoopUntil(const std::function<bool()>& done, int timeoutMs) {
    if (done()) return true;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(2);
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || waited.elapsed() >= timeoutMs) loop.quit();
    });
    poll.start();
    loop.exec();
    return done();
}

void RunLoopFor(int ms) { (void)RunLoopUntil([] { return false; }, ms); }

bool MakePrivateFolder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    return !error && ::chmod(folder.c_str(), 0700) == 0;
}

// A 440 Hz tone with 0.4 s of digital silence every 3 s (so silence removal has work to do),
// 44.1 kHz stereo FLAC. A file kept from an earlier run is used as it is.
fs::path MakeSource(const fs::path& folder, int minutes) {
    const fs::path file = folder / ("session-" + std::to_string(minutes) + "min.flac");
    if (fs::exists(file)) return file;
    const fs::path partial = folder / ("partial-" + std::to_string(minutes) + "min.flac");
    std::ostringstream args;
    args << "-f lavfi -i \"sine=frequency=440:sample_rate=44100:duration=" << minutes * 60
         << ",volume=0:enable='gt(mod(t\\,3)\\,2.6)'\" -ac 2 -c:a flac " << vt::test::ShellQuote(partial.string());
    QElapsedTimer timer;
    timer.start();
    if (!vt::test::Ffmpeg(args.str())) return {};
    std::error_code error;
    fs::rename(partial, file, error);
    if (error) return {};
    std::printf("made %s in %.1f s\n", file.filename().c_str(), Milliseconds(timer) / 1000);
    return file;
}

std::set<fs::path> Mp3FilesIn(const fs::path& folder) {
    std::set<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().extension() == ".mp3") files.insert(it->path());
    }
    return files;
}

struct StepFigure {
    int minutes = 0;
    std::string step;
    double wallMs = 0;
    double worstStallMs = 0;
    double worstStallCpuMs = 0;     // the UI thread's CPU time within that stall
    double worstStallQueuedMs = 0;  // and its time ready without a core (-1 unknown)
    int stalls = 0;
    LoadAverage load;
    std::string problem;  // empty when the step did what it should
};

// One window over its own session, driven through one session on `source`.
class WindowSession {
public:
    WindowSession(const fs::path& workFolder, StallProbe& probe) : session_(workFolder), probe_(probe) {
        window_ = std::make_unique<CMainDlg>(session_, dialogs_);
        panel_ = &window_->panel();
        window_->resize(1000, 650);
        window_->show();
    }
    ~WindowSession() {
        if (!window_->closed()) window_->OnClose();
    }

    std::vector<StepFigure> Run(const fs::path& source, int minutes) {
        minutes_ = minutes;
        const double length = minutes * 60.0;
        const double span = std::min(600.0, length / 6);  // the cut and the delete: 10 minutes
        const QString handed = QString::fromStdString(source.string());
        // The floor: what the machine's load alone does to the event loop.
        Step(kIdleStep, [] {
            RunLoopFor(2000);
            return true;
        }, [] { return std::string(); });
        Step("import", [&] { return window_->OpenHandedFile(handed) == CMainDlg::Route::Ran; },
             [&] { return Expect(1, 0, length); });
        if (failed_) return std::move(figures_);
        Select(length / 3, length / 3 + span);
        Command("cut", "cut", [&] { return Expect(2, 1, length - span); });
        Select(Current() / 2, Current() / 2);
        Command("paste", "paste", [&] { return Expect(3, 2, length); });
        Select(Current() / 2, Current() / 2 + span);
        Command("delete", "delete", [&] { return Expect(4, 3, length - span); });
        Select(0, Current() * 2 / 3);  // 40 minutes of an hour
        Command("fade in", "fade_in", [&] { return Expect(5, 4, length - span); });
        Select(0, Current());
        const double beforeRemoval = Current();
        Command("silence removal", "remove_silence", [&] {
            std::string problem = Expect(6, 5, std::nullopt);
            if (problem.empty() && Current() >= beforeRemoval) problem = "nothing was removed";
            return problem;
        });
        Command("undo", "undo", [&] { return Expect(6, 4, std::nullopt); });
        Command("redo", "redo", [&] { return Expect(6, 5, std::nullopt); });
        const fs::path folder = source.parent_path();
        const std::set<fs::path> before = Mp3FilesIn(folder);
        const auto exported = [&] {
            std::vector<fs::path> files;
            for (const fs::path& file : Mp3FilesIn(folder)) {
                if (before.count(file) == 0) files.push_back(file);
            }
            return files;
        };
        Command("export", "export", [&] {
            std::error_code error;
            for (const fs::path& file : exported()) {
                if (fs::file_size(file, error) > 0) return std::string();
            }
            return std::string("no file was exported");
        });
        for (const fs::path& file : exported()) {
            std::error_code error;
            fs::remove(file, error);
        }
        Command("return to source", "return_to_source", [&] { return Expect(6, 0, length); });
        return std::move(figures_);
    }

private:
    double Current() const { return session_.GetCurrentDuration(); }

    void Select(double start, double end) {
        panel_->model().ShowSelection({start, end});
        RunLoopFor(kSettleMs);
    }

    // The history after a step: its length, the current version and that version's length.
    std::string Expect(int versions, int current, std::optional<double> seconds) const {
        char text[160] = {};
        if (session_.versionCount() != versions || session_.historyIndex() != current) {
            std::snprintf(text, sizeof text, "history %d versions at %d, expected %d at %d", session_.versionCount(),
                          session_.historyIndex(), versions, current);
        } else if (seconds && std::abs(Current() - *seconds) > 1.0) {
            std::snprintf(text, sizeof text, "%.1f s long, expected %.1f s", Current(), *seconds);
        }
        return text;
    }

    // The session is held by a job, or a progress dialog still shows.
    bool Busy() const {
        if (session_.activity() != vt::Activity::Idle) return true;
        // Any progress dialog, whether the window owns it or not.
        for (const QWidget* widget : QApplication::allWidgets()) {
            if (qobject_cast<const vt::ui::SProgressDlg*>(widget) != nullptr && widget->isVisible()) return true;
        }
        return false;
    }

    void Command(const char* step, const char* id, const std::function<std::string()>& check) {
        if (failed_) return;
        Step(step, [&] { return window_->OnCommand(id) == CMainDlg::Route::Ran; }, check);
    }

    void Step(const char* step, const std::function<bool()>& start, const std::function<std::string()>& check) {
        RunLoopFor(kSettleMs);
        const std::size_t notices = dialogs_.tips.size();
        probe_.BeginStep();
        QElapsedTimer timer;
        timer.start();
        const bool ran = start();
        bool ended = ran && RunLoopUntil([&] { return !Busy(); }, kStepTimeoutMs);
        // A job the command starts through a posted event takes the session a moment after
        // the command returned: until its outcome shows, or for a grace time, it may still come.
        if (ended && !check().empty()) {
            QElapsedTimer grace;
            grace.start();
            ended = RunLoopUntil([&] { return !Busy() && (check().empty() || grace.elapsed() >= kGraceMs); },
                                 kStepTimeoutMs);
        }
        StepFigure figure;
        figure.minutes = minutes_;
        figure.step = step;
        figure.wallMs = Milliseconds(timer);
        RunLoopFor(kSettleMs);
        figure.worstStallMs = probe_.worstMs();
        figure.worstStallCpuMs = probe_.worstCpuMs();
        figure.worstStallQueuedMs = probe_.worstQueuedMs();
        figure.stalls = probe_.stalls();
        figure.load = vt::bench::ReadLoadAverage();
        figure.problem = !ran ? "the command was refused" : !ended ? "did not end in time" : check();
        // The export's notice names the written file; any other notice is a failure.
        for (std::size_t i = notices; i < dialogs_.tips.size(); ++i) {
            if (std::string(step) == "export" && i == dialogs_.tips.size() - 1 && figure.problem.empty()) continue;
            figure.problem += (figure.problem.empty() ? "" : "; ") + std::string("notice: ") +
                              dialogs_.tips[i].text.toStdString();
        }
        std::printf("%4d min  %-17s %9.2f s  %9.1f ms %9.1f ms %9.1f ms %6d   %5.2f/%5.2f  %s\n", figure.minutes,
                    step, figure.wallMs / 1000, figure.worstStallMs, figure.worstStallCpuMs,
                    figure.worstStallQueuedMs, figure.stalls, figure.load.one, figure.load.five,
                    figure.problem.empty() ? "" : ("FAILED: " + figure.problem).c_str());
        std::fflush(stdout);
        if (!figure.problem.empty()) failed_ = true;
        figures_.push_back(std::move(figure));
    }

    vt::AudioManage session_;
    StallProbe& probe_;
    vt::ui::test::ScriptedDialogs dialogs_;
    vt::ui::TrackView* panel_ = nullptr;
    std::unique_ptr<CMainDlg> window_;
    std::vector<StepFigure> figures_;
    int minutes_ = 0;
    bool failed_ = false;
};

std::vector<int> ParseMinutes(const char* text) {
    std::vector<int> minutes;
    std::stringstream list(text);
    for (std::string item; std::getline(list, item, ',');) {
        const int value = std::atoi(item.c_str());
        if (value > 0) minutes.push_back(value);
    }
    return minutes;
}

// A HOME of the benchmark's own: PortAudio, started once a file is open, finds ALSA's file
// plug-in into /dev/null instead of probing this machine's devices.
bool MakePrivateHome(const fs::path& home) {
    if (!MakePrivateFolder(home)) return false;
    std::ofstream rc(home / ".asoundrc");
    rc << "pcm.!default { type file slave.pcm \"null\" file \"/dev/null\" format \"raw\" }\n";
    if (!rc) return false;
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
    ::setenv("JACK_NO_START_SERVER", "1", 1);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<int> sessions = ParseMinutes(argc > 1 ? argv[1] : "60,180");
    const int cancelMinutes = argc > 2 ? std::atoi(argv[2]) : 180;

    std::optional<vt::ScopedTempFolder> scratch;
    fs::path root;
    if (const char* keep = std::getenv("VT_BENCH_DIR"); keep != nullptr && *keep != '\0') {
        root = keep;
    } else {
        scratch.emplace("vt-session-bench");
        root = scratch->path();
    }
    const fs::path media = root / "media";
    if (!MakePrivateFolder(media) || !MakePrivateHome(root / "home")) {
        std::fprintf(stderr, "cannot make the bench folders in %s\n", root.c_str());
        return 1;
    }

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    StallProbe probe;
    probe.Start();

    int status = 0;
    std::vector<StepFigure> steps;
    std::printf("  length  step                  wall      longest stall  its CPU   no core  >=50ms  load 1/5 min\n");
    for (const int minutes : sessions) {
        const fs::path source = MakeSource(media, minutes);
        if (source.empty()) {
            std::fprintf(stderr, "cannot make the %d-minute source with ffmpeg\n", minutes);
            return 1;
        }
        const fs::path work = root / ("work-" + std::to_string(minutes));
        if (!MakePrivateFolder(work)) return 1;
        std::vector<StepFigure> figures;
        {
            WindowSession session(work, probe);
            figures = session.Run(source, minutes);
        }
        for (const StepFigure& figure : figures) {
            if (!figure.problem.empty()) status = 1;
            const bool floor = figure.step == kIdleStep;  // the machine's, not a target
            if (status == 0 && !floor && figure.worstStallMs >= StallProbe::kStallMs) status = 2;
        }
        steps.insert(steps.end(), figures.begin(), figures.end());
    }

    std::vector<vt::bench::CancelFigure> stops;
    if (cancelMinutes > 0) {
        const fs::path source = MakeSource(media, cancelMinutes);
        if (source.empty()) return 1;
        std::printf("\nstop requested %.0f s into each job on the %d-minute file:\n", kStopAfterSeconds,
                    cancelMinutes);
        stops = vt::bench::MeasureCancel(source, root, kStopAfterSeconds);
        for (const vt::bench::CancelFigure& stop : stops) {
            std::printf("  %-28s stop->end %9.1f ms  whole run %9.1f ms  load %5.2f  %s%s, left %s\n",
                        stop.job.c_str(), stop.stopToEndMs, stop.runMs, stop.load1, stop.outcome.c_str(),
                        stop.endedBeforeStop ? " before the stop" : "", stop.left.c_str());
            const bool failed = stop.outcome.rfind("failed", 0) == 0 || stop.outcome.rfind("not run", 0) == 0;
            if (failed) status = 1;
            if (status == 0 && (stop.endedBeforeStop || stop.stopToEndMs >= kCancelTargetMs)) status = 2;
        }
    }

    // The same figures as Markdown rows, for bench/README.md.
    std::printf("\n| length | step | wall s | longest stall ms (UI thread's CPU / without a core in it) | "
                "stalls >= 50 ms | load 1/5 min |\n|---|---|---|---|---|---|\n");
    for (const StepFigure& figure : steps) {
        std::printf("| %d min | %s | %.2f | %.1f (%.1f / %.1f) | %d | %.2f/%.2f |%s\n", figure.minutes,
                    figure.step.c_str(), figure.wallMs / 1000, figure.worstStallMs, figure.worstStallCpuMs,
                    figure.worstStallQueuedMs, figure.stalls, figure.load.one, figure.load.five,
                    figure.problem.empty() ? "" : (" FAILED: " + figure.problem).c_str());
    }
    if (!stops.empty()) {
        std::printf("\n| job (%d min) | stop -> end ms | whole run ms | outcome | left | load 1 min |\n"
                    "|---|---|---|---|---|---|\n",
                    cancelMinutes);
        for (const vt::bench::CancelFigure& stop : stops) {
            std::printf("| %s | %.1f | %.1f | %s%s | %s | %.2f |\n", stop.job.c_str(), stop.stopToEndMs, stop.runMs,
                        stop.outcome.c_str(), stop.endedBeforeStop ? " before the stop" : "", stop.left.c_str(),
                        stop.load1);
        }
    }
    return status;
}
