// Paints the waveform of a 60-minute and a 12-hour 44.1 kHz stereo file at every zoom level
// and reports, per length:
//  1. the time from the import's end (the window's OnImportCompleted) to the painted waveform,
//     the panel as the editor page shows it (ruler and track in an 800-pixel scroll view);
//  2. the worst paint of the panel at each level of the window's zoom steps;
//  3. the worst paint of the track's waveform at each scale from "the whole audio fits the view"
//     down to 8 pixels per sample, through the same calls the track's paint makes, once what
//     the view needs has been read (the reads run off the UI thread and are not paint time);
//  4. the memory the track holds and the process's resident memory;
// and, for 60 minutes, how long building a missing summary in one pass takes against `cat`
// reading the same (cached) file. Targets: under 16 ms per paint, under 32 MB held, the
// waveform painted within 300 ms of the import's end.
//
// The version files are sparse (their samples are silence) with a made-up summary beside them,
// so the run needs neither 8 GB of disk nor a decoder.
//
//     build/bin/track_paint_bench [RUNS=5] [MINUTES...]      (default: 60 720)

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/ScopedTempFolder.h"
#include "base/UniqueFd.h"
#include "bench/MadeUpSummary.h"
#include "engine/AudioManage.h"
#include "engine/PeakLoader.h"
#include "engine/PeakSummary.h"
#include "tests/support/RawVersion.h"
#include "ui/track/AudioTrack.h"
#include "ui/track/TimeRuler.h"
#include "ui/track/TrackView.h"
#include "ui/track/WaveformPainter.h"
#include "ui/track/WaveformPicture.h"

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kPixelsPerUnit = 184;
constexpr int kHeight = 242;
constexpr int kVisible = 780;

// A field of /proc/self/status in KiB.
long StatusKib(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
    }
    return -1;
}

double LoadAverage() {
    double load = -1;
    std::ifstream in("/proc/loadavg");
    in >> load;
    return load;
}

bool MakeVersion(const std::filesystem::path& pcm, std::int64_t frames) {
    vt::UniqueFd fd(::open(pcm.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd.valid() || ::ftruncate(fd.get(), frames * kChannels * 2) != 0) return false;
    return vt::bench::WriteMadeUpSummary(pcm, frames, kChannels);
}

double Milliseconds(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

// Lets queued arrivals in until `done` or 20 s.
template <typename Done>
void WaitFor(Done done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 20000) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    QApplication::processEvents();
}

struct Panel {
    QScrollArea scroll;
    vt::ui::TimeRuler* ruler = new vt::ui::TimeRuler;
    vt::ui::SAudioTrack* track = new vt::ui::SAudioTrack;
    QLabel start, end, length, position;
    vt::ui::TrackView view;

    explicit Panel(vt::AudioManage& session) {
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        ruler->SetAttribute(QStringLiteral("offset"), QString::number(kPixelsPerUnit));
        track->SetAttribute(QStringLiteral("track_offset"), QStringLiteral("8"));
        track->setFixedHeight(kHeight);
        layout->addWidget(ruler);
        layout->addWidget(track);
        scroll.setWidget(content);
        scroll.setWidgetResizable(true);
        scroll.resize(800, 290);
        view.Attach(track, ruler, &scroll, &start, &end, &length);
        view.SetViewWidth(vt::ui::TrackViewModel::kMinViewWidth);
        track->model().SetSession(&session);
        scroll.show();
        QApplication::processEvents();
    }
};

// The worst paint of the panel at each of the window's zoom steps, from the import's level in.
double PanelLevels(Panel& panel, int runs) {
    QScrollBar* bar = panel.scroll.horizontalScrollBar();
    QImage frame(panel.scroll.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    double worst = 0;
    std::printf("  panel at the window's zoom steps:\n  %10s %14s %10s\n", "s/unit", "content px", "paint ms");
    // From the first view (the whole audio fits) down to the finest level.
    for (bool first = true; first || panel.view.SecondsPerUnit() > vt::ui::TrackViewModel::kFinestSecondsPerUnit; first = false) {
        if (!first) panel.view.ZoomIn();
        QApplication::processEvents();
        double levelWorst = 0;
        const std::int64_t last = std::max<std::int64_t>(
            panel.view.Scale().ContentXOf(panel.track->model().AudioEndSeconds()) - panel.view.VisibleWidth(), 0);
        for (std::int64_t origin : {std::int64_t{0}, last / 2, last}) {
            for (int run = 0; run < runs; ++run) {
                panel.view.ScrollToContent(std::min(origin + std::int64_t{run} * bar->pageStep(), last));
                // What the view needs is read before the paint is timed.
                panel.scroll.viewport()->render(&frame);
                WaitFor([&] { return !panel.track->waveformPending(); });
                QElapsedTimer timer;
                timer.start();
                panel.scroll.viewport()->render(&frame);
                levelWorst = std::max(levelWorst, Milliseconds(timer));
            }
        }
        worst = std::max(worst, levelWorst);
        std::printf("  %10g %14lld %10.3f\n", panel.view.SecondsPerUnit(),
                    static_cast<long long>(panel.view.Scale().ContentXOf(panel.track->model().AudioEndSeconds())), levelWorst);
    }
    return worst;
}

// The worst paint of the waveform at each scale, through the track's own calls.
double ScaleLevels(const vt::AudioManage& session, std::int64_t frames, int runs) {
    const double seconds = static_cast<double>(frames) / kRate;
    struct Level {
        std::string name;
        double secondsPerUnit;
    };
    std::vector<Level> levels{{"fit", seconds * kPixelsPerUnit / kVisible}};
    // The window's steps, coarsest first.
    for (double spu : vt::ui::TrackViewModel::kZoomSteps) {
        if (spu >= seconds) continue;
        char name[32];
        std::snprintf(name, sizeof name, "%g s", spu);
        levels.push_back({name, spu});
    }
    std::sort(levels.begin() + 1, levels.end(), [](const Level& a, const Level& b) { return a.secondsPerUnit > b.secondsPerUnit; });
    levels.push_back({"8 px/sample", static_cast<double>(kPixelsPerUnit) / (8.0 * kRate)});

    QObject context;
    vt::ui::WaveformPictures pictures(&context, [] {});
    pictures.Assign(1);
    const vt::ui::VersionFile file{session.GetVersionPath(0), kChannels, frames};
    pictures.Load(0, file);
    WaitFor([&] { return pictures.Loaded(0); });

    QImage image(kVisible, kHeight, QImage::Format_ARGB32_Premultiplied);
    double worst = 0;
    std::printf("  waveform at every scale (%d px visible):\n  %14s %12s %14s %10s\n", kVisible, "s/unit", "frames/px",
                "content px", "paint ms");
    for (const Level& level : levels) {
        const std::int64_t content = std::llround(seconds / level.secondsPerUnit * kPixelsPerUnit);
        double levelWorst = 0;
        for (std::int64_t origin : {std::int64_t{0}, content / 2, std::max<std::int64_t>(content - kVisible, 0)}) {
            for (int run = 0; run < runs; ++run) {
                // The view's left edge is the window's origin: the painted columns are 0 on.
                const std::int64_t left = std::min<std::int64_t>(origin + std::int64_t{run} * kVisible, std::max<std::int64_t>(content - kVisible, 0));
                const vt::ui::TrackScale scale{level.secondsPerUnit, kPixelsPerUnit, left};
                const vt::ui::WaveformLayout layout{kHeight, kChannels, kRate, frames, scale};
                // The first paint asks for what the view needs; the timed one draws it.
                (void)pictures.SpanFor(0, file, layout, 0, kVisible - 1);
                WaitFor([&] { return !pictures.pending(); });
                QElapsedTimer timer;
                timer.start();
                QPainter painter(&image);
                const QRect area(0, 0, kVisible, kHeight);
                painter.fillRect(area, QColor(0xee, 0xee, 0xee));
                vt::ui::PaintWaveform(painter, area, layout, pictures.SpanFor(0, file, layout, 0, kVisible - 1));
                painter.end();
                levelWorst = std::max(levelWorst, Milliseconds(timer));
            }
        }
        worst = std::max(worst, levelWorst);
        std::printf("  %14s %12.3f %14lld %10.3f\n", level.name.c_str(), level.secondsPerUnit * kRate / kPixelsPerUnit,
                    static_cast<long long>(content), levelWorst);
    }
    std::printf("  held for the waveform after the sweep: %.1f KiB\n", static_cast<double>(pictures.heldBytes()) / 1024);
    return worst;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<std::int64_t> minutes;
    for (int i = 2; i < argc; ++i) minutes.push_back(std::atoll(argv[i]));
    if (minutes.empty()) minutes = {60, 720};
    const long baselineKib = StatusKib("VmRSS");
    const auto mib = [](long kib) { return static_cast<double>(kib) / 1024; };

    double worstPaint = 0;
    double worstFirst = 0;
    for (const std::int64_t length : minutes) {
        const std::int64_t frames = length * 60 * kRate;
        vt::ScopedTempFolder folder("vt-track-bench");
        vt::AudioManage session(folder.path());
        if (!MakeVersion(session.GetVersionPath(0), frames)) {
            std::fprintf(stderr, "cannot write the bench files in %s\n", folder.path().c_str());
            return 1;
        }
        vt::test::AdoptRawVersion(session, kRate, kChannels, frames);
        std::printf("%lld minutes, load average %.1f:\n", static_cast<long long>(length), LoadAverage());
        {
            Panel panel(session);
            QImage frame(panel.scroll.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
            QElapsedTimer timer;
            timer.start();
            panel.view.OnImportCompleted(static_cast<double>(frames) / kRate);
            WaitFor([&] { return panel.track->waveformLoaded(0); });
            panel.scroll.viewport()->render(&frame);
            const double first = Milliseconds(timer);
            worstFirst = std::max(worstFirst, first);
            std::printf("  import's end to the painted waveform: %.1f ms (target < 300 ms)\n", first);
            worstPaint = std::max(worstPaint, PanelLevels(panel, runs));
            std::printf("  track holds: %.1f KiB (target < 32 MB)\n", static_cast<double>(panel.track->heldBytes()) / 1024);
        }
        worstPaint = std::max(worstPaint, ScaleLevels(session, frames, runs));
        std::printf("  process RSS: %.1f MiB now, %.1f MiB peak, %.1f MiB before any file (Qt itself)\n",
                    mib(StatusKib("VmRSS")), mib(StatusKib("VmHWM")), mib(baselineKib));

        if (length == 60) {
            // A version without its summary: one pass over the 635 MB file, against cat reading it.
            const auto version = session.GetVersionPath(0);
            std::filesystem::remove(vt::PeakPathFor(version));
            const std::string catCommand = "cat '" + version.string() + "' > /dev/null";
            if (std::system(catCommand.c_str()) != 0) return 1;  // both runs then read a warm cache
            QElapsedTimer timer;
            timer.start();
            const auto rebuilt = vt::LoadPeakLevels(version, kChannels, 1);
            const double build = Milliseconds(timer);
            timer.restart();
            const int catStatus = std::system(catCommand.c_str());
            const double cat = Milliseconds(timer);
            std::printf("  summary built in one pass: %zu levels in %.0f ms; cat reads the file in %.0f ms (ratio %.2f)\n",
                        rebuilt.size(), build, cat, catStatus == 0 ? build / cat : 0.0);
        }
    }
    std::printf("worst paint: %.3f ms (target < 16 ms); worst import's end to painted waveform: %.1f ms (target < 300 ms)\n",
                worstPaint, worstFirst);
    return worstPaint < 16 && worstFirst < 300 ? 0 : 2;
}
