// The time from opening an MP3 in the real main window (offscreen) to its waveform painted,
// beside the import alone in the command-line front end (`vellumtone-cli --timings`) on the
// same file in the same run. The file is made with the ffmpeg tool: a stereo 44.1 kHz tone at
// 192 kbit/s, MINUTES long (default 10 and 60). Also prints how much of the visible track the
// first view fills (the whole audio fits it).
//
//     build/bin/open_bench [MINUTES...]

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/ScopedTempFolder.h"
#include "bench/LoadAverage.h"
#include "bench/ShownWindow.h"
#include "engine/AudioManage.h"
#include "ui/track/AudioTrack.h"
#include "ui/window/MainDlg.h"
#include "ui/track/TrackView.h"

namespace {

double Milliseconds(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

bool MakeMp3(const QString& path, long long minutes) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-v"), QStringLiteral("error"),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(minutes * 60),
                  QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-b:a"), QStringLiteral("192k"), path});
    return ffmpeg.waitForFinished(-1) && ffmpeg.exitCode() == 0;
}

// The command-line import of `path`, its wall time in ms (negative when it failed).
double CliImport(const QString& path) {
    QProcess cli;
    QElapsedTimer timer;
    timer.start();
    cli.start(QCoreApplication::applicationDirPath() + QStringLiteral("/vellumtone-cli"),
              {QStringLiteral("--timings"), path});
    if (!cli.waitForFinished(-1) || cli.exitCode() != 0) {
        std::fprintf(stderr, "vellumtone-cli: %s\n", cli.readAllStandardError().constData());
        return -1;
    }
    return Milliseconds(timer);
}

struct Opened {
    double painted = -1;  // ms from the open to the painted waveform
    double filled = 0;    // of the visible track, by the audio at the first view
};

Opened OpenInWindow(const QString& path) {
    vt::ScopedTempFolder folder("vt-open-bench");
    vt::AudioManage session(folder.path());
    vt::bench::ShownWindow editor(session);
    vt::ui::CMainDlg& window = editor.window;
    vt::ui::TrackView* panel = editor.panel;

    Opened opened;
    QElapsedTimer timer;
    timer.start();
    (void)window.OpenHandedFile(path);
    vt::ui::SAudioTrack* track = panel->track();
    const auto shown = [&] { return session.hasFile() && track->waveformLoaded(session.historyIndex()); };
    while (!shown() && timer.elapsed() < 600'000) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    QImage frame(track->size(), QImage::Format_ARGB32_Premultiplied);
    track->render(&frame);
    if (!shown()) return opened;
    opened.painted = Milliseconds(timer);
    vt::ui::TrackView& view = *panel;
    opened.filled = static_cast<double>(view.Scale().XOf(track->model().AudioEndSeconds())) / view.VisibleWidth();
    window.OnClose();
    return opened;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<long long> minutes;
    for (int i = 1; i < argc; ++i) minutes.push_back(std::atoll(argv[i]));
    if (minutes.empty()) minutes = {10, 60};

    vt::ScopedTempFolder media("vt-open-bench-media");
    for (const long long m : minutes) {
        const QString path = QString::fromStdString((media.path() / ("tone-" + std::to_string(m) + ".mp3")).string());
        if (!MakeMp3(path, m)) {
            std::fprintf(stderr, "ffmpeg could not make the %lld-minute file\n", m);
            return 1;
        }
        const double load = vt::bench::ReadLoadAverage().one;
        const double cli = CliImport(path);
        const Opened opened = OpenInWindow(path);
        if (cli < 0 || opened.painted < 0) return 1;
        std::printf("%lld min MP3, load %.1f: CLI import %.0f ms; window open to painted waveform %.0f ms (%.2f of the "
                    "CLI's); the first view fills %.0f %% of the track\n",
                    m, load, cli, opened.painted, opened.painted / cli, opened.filled * 100);
    }
    return 0;
}
