// Paints the waveform panel of a 60-minute 44.1 kHz stereo file at every zoom level, as the
// editor page shows it (ruler and track in an 800-pixel scroll view), and reports the worst
// paint, the worst picture rebuild after a zoom step, and the memory the track holds.
// Targets: under 16 ms per paint, under 32 MB.
//
// The version file is sparse (only its size matters to the track) and its peak summary is a
// made-up envelope, so the run needs neither 600 MB of disk nor a decoder.

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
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
#include "engine/AudioManage.h"
#include "engine/PeakLoader.h"
#include "engine/PeakSummary.h"
#include "tests/support/RawVersion.h"
#include "ui/AudioTrack.h"
#include "ui/TimeRuler.h"
#include "ui/TrackView.h"

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr std::int64_t kFrames = std::int64_t{60} * 60 * kRate;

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

bool MakeVersion(const std::filesystem::path& pcm) {
    vt::UniqueFd fd(::open(pcm.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd.valid() || ::ftruncate(fd.get(), kFrames * kChannels * 2) != 0) return false;
    const auto blocks = (kFrames + vt::kPeakBlockFrames - 1) / vt::kPeakBlockFrames;
    std::vector<std::uint16_t> peaks(static_cast<std::size_t>(blocks));
    for (std::size_t i = 0; i < peaks.size(); ++i) {
        const double envelope = 0.5 + 0.5 * std::sin(static_cast<double>(i) * 0.0007);
        const auto jitter = static_cast<double>((i * 2654435761u >> 7) % 100) / 100;
        peaks[i] = static_cast<std::uint16_t>(32767 * envelope * jitter);
    }
    std::ofstream out(vt::PeakPathFor(pcm), std::ios::binary);
    out.write(reinterpret_cast<const char*>(peaks.data()), static_cast<std::streamsize>(peaks.size() * 2));
    return static_cast<bool>(out);
}

double Milliseconds(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const long baselineKib = StatusKib("VmRSS");

    vt::ScopedTempFolder folder("vt-track-bench");
    vt::AudioManage session(folder.path());
    if (!MakeVersion(session.GetVersionPath(0))) {
        std::fprintf(stderr, "cannot write the bench files in %s\n", folder.path().c_str());
        return 1;
    }
    vt::test::AdoptRawVersion(session, kRate, kChannels, kFrames);

    QScrollArea scroll;
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* ruler = new vt::ui::TimeRuler;
    auto* track = new vt::ui::SAudioTrack;
    ruler->SetAttribute(QStringLiteral("offset"), QStringLiteral("184"));
    track->SetAttribute(QStringLiteral("track_offset"), QStringLiteral("8"));
    track->setFixedHeight(242);
    layout->addWidget(ruler);
    layout->addWidget(track);
    scroll.setWidget(content);
    scroll.setWidgetResizable(true);
    scroll.resize(800, 290);
    QLabel start, end, length, position;
    vt::ui::TrackView view;
    view.Attach(track, ruler, &scroll, &position, &start, &end, &length);
    view.SetViewWidth(vt::ui::TrackView::kMinViewWidth);
    track->SetSession(&session);
    scroll.show();
    QApplication::processEvents();

    QElapsedTimer timer;
    timer.start();
    view.OnImportCompleted(static_cast<double>(kFrames) / kRate);
    QApplication::processEvents();
    double worstRebuild = Milliseconds(timer);

    double worstPaint = 0;
    double worstPaintSpu = 0;
    QScrollBar* bar = scroll.horizontalScrollBar();
    QImage frame(scroll.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::printf("%8s %12s %10s %10s\n", "s/unit", "width px", "rebuild ms", "paint ms");
    // From the first view (the whole audio fits) down to one second per unit.
    for (bool first = true; first || view.SecondsPerUnit() > 1; first = false) {
        if (!first) {
            timer.restart();
            view.ZoomIn();
            QApplication::processEvents();
            worstRebuild = std::max(worstRebuild, Milliseconds(timer));
        }
        const double rebuild = Milliseconds(timer);
        // Start, middle and end of the content, and one page further each time.
        double levelWorst = 0;
        for (int origin : {0, bar->maximum() / 2, bar->maximum()}) {
            for (int run = 0; run < runs; ++run) {
                bar->setValue(std::min(origin + run * bar->pageStep(), bar->maximum()));
                QApplication::processEvents();
                // What the screen shows: the viewport with the ruler and track under it.
                timer.restart();
                scroll.viewport()->render(&frame);
                levelWorst = std::max(levelWorst, Milliseconds(timer));
            }
        }
        if (levelWorst > worstPaint) {
            worstPaint = levelWorst;
            worstPaintSpu = view.SecondsPerUnit();
        }
        std::printf("%8g %12d %10.2f %10.3f\n", view.SecondsPerUnit(), track->width(), first ? worstRebuild : rebuild,
                    levelWorst);
    }

    const long peakKib = StatusKib("VmHWM");
    const long rssKib = StatusKib("VmRSS");
    std::printf("worst paint: %.3f ms at %g s/unit (target < 16 ms)\n", worstPaint, worstPaintSpu);
    std::printf("worst picture rebuild after a zoom step: %.2f ms\n", worstRebuild);
    std::printf("track holds: %.1f KiB for its pictures (target < 32 MB)\n", static_cast<double>(track->heldBytes()) / 1024);
    const auto mib = [](long kib) { return static_cast<double>(kib) / 1024; };
    std::printf("process RSS: %.1f MiB now, %.1f MiB peak, %.1f MiB before the file (Qt itself)\n", mib(rssKib),
                mib(peakKib), mib(baselineKib));

    // A version without its summary: one pass over the 635 MB file, against cat reading it.
    const auto version = session.GetVersionPath(0);
    std::filesystem::remove(vt::PeakPathFor(version));
    const std::string catCommand = "cat '" + version.string() + "' > /dev/null";
    if (std::system(catCommand.c_str()) != 0) return 1;  // both runs then read a warm cache
    timer.restart();
    const auto rebuilt = vt::LoadPeaks(version, kChannels);
    const double build = Milliseconds(timer);
    timer.restart();
    const int catStatus = std::system(catCommand.c_str());
    const double cat = Milliseconds(timer);
    std::printf("summary built in one pass: %zu values in %.0f ms; cat reads the file in %.0f ms (ratio %.2f)\n",
                rebuilt.size(), build, cat, catStatus == 0 ? build / cat : 0.0);
    return worstPaint < 16 ? 0 : 2;
}
