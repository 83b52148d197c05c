// What the session journal costs and what it buys:
//  1. the time a commit spends on the journal (its synced rewrite, as the journal times it) over
//     a chain of edits on a 60-minute 44.1 kHz stereo working file, median and worst; target
//     under 5 ms. Undo and redo, whose whole work is that write, are timed as they are;
//  2. the time from the start of a restore to the waveform being shown, for a 3-hour file with
//     five versions, in the real main window (offscreen); target under a second.
// The 3-hour versions are sparse (only their length matters to a restore) with made-up
// summaries; the 60-minute chain runs real edits, so it needs about 5 GB of free disk.
//
//     build/bin/journal_bench [EDITS=8]

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "base/ScopedTempFolder.h"
#include "base/UniqueFd.h"
#include "bench/MadeUpSummary.h"
#include "bench/ShownWindow.h"
#include "engine/AudioManage.h"
#include "engine/ClipboardEdits.h"
#include "engine/Effects.h"
#include "engine/PeakSummary.h"
#include "engine/SessionJournal.h"
#include "tests/support/RawVersion.h"
#include "ui/window/MainDlg.h"
#include "ui/track/AudioTrack.h"
#include "ui/track/TrackView.h"

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;

double Milliseconds(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

// A sparse working file of `minutes` minutes with a made-up summary beside it.
bool MakeVersion(const std::filesystem::path& pcm, std::int64_t minutes) {
    const std::int64_t frames = minutes * 60 * kRate;
    vt::UniqueFd fd(::open(pcm.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd.valid() || ::ftruncate(fd.get(), frames * kChannels * 2) != 0) return false;
    return vt::bench::WriteMadeUpSummary(pcm, frames, kChannels);
}

struct Spread {
    double median = 0;
    double worst = 0;
};

Spread SpreadOf(std::vector<double> values) {
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.back()};
}

// First: the journal's share of each history change.
int CommitCost(int edits) {
    vt::ScopedTempFolder folder("vt-journal-bench");
    vt::AudioManage session(folder.path());
    session.KeepJournal();
    if (!MakeVersion(session.GetVersionPath(0), 60)) {
        std::fprintf(stderr, "cannot write the bench files in %s\n", folder.path().c_str());
        return 1;
    }
    vt::test::AdoptRawVersion(session, kRate, kChannels, std::int64_t{60} * 60 * kRate);

    std::vector<double> journal;
    std::vector<double> moves;  // undo and redo: the journal write is all they do
    QElapsedTimer timer;
    for (int i = 0; i < edits; ++i) {
        const double at = 60.0 + i * 120.0;
        timer.start();
        const vt::EditResult result = i % 2 == 0 ? vt::OnCut(session, {at, at + 10.0}) : vt::OnFadeIn(session, {at, at + 10.0});
        const double edit = Milliseconds(timer);
        if (!result.status) {
            std::fprintf(stderr, "edit %d failed: %s\n", i, result.status.message().c_str());
            return 1;
        }
        journal.push_back(static_cast<double>(session.record().journal()->lastWriteTime().count()) / 1e6);
        std::printf("edit %2d: %8.1f ms, its journal write %6.2f ms\n", i + 1, edit, journal.back());
        if (i % 3 == 2) {
            timer.restart();
            (void)session.Undo();
            moves.push_back(Milliseconds(timer));
            timer.restart();
            (void)session.Redo();
            moves.push_back(Milliseconds(timer));
        }
    }
    timer.restart();
    session.WaitForDurability();
    std::printf("versions flushed by the syncer %.0f ms after the last edit\n", Milliseconds(timer));
    const Spread commits = SpreadOf(journal);
    const Spread undoRedo = SpreadOf(moves);
    std::printf("journal write per commit: median %.2f ms, worst %.2f ms over %zu edits (target < 5 ms)\n",
                commits.median, commits.worst, journal.size());
    std::printf("undo and redo (a journal write each): median %.2f ms, worst %.2f ms over %zu\n", undoRedo.median,
                undoRedo.worst, moves.size());
    session.DeleteWorkingFiles();
    return 0;
}

// Second: from the start of a restore to the current version's waveform on screen.
int RestoreTime() {
    vt::ScopedTempFolder folder("vt-restore-bench");
    constexpr int kVersions = 5;
    constexpr std::int64_t kMinutes = 180;
    vt::JournalRecord record;
    {
        vt::AudioManage names(folder.path());
        record.info = names.BuildAudioInfo(folder.path() / "three-hours.flac");
        for (int n = 0; n < kVersions; ++n) {
            // Each later version a minute shorter, as after cuts.
            if (!MakeVersion(names.GetVersionPath(n), kMinutes - n)) return 1;
            record.versions.push_back({vt::MarkOf(names.GetVersionPath(n)), true, 0});
        }
    }
    record.info.sampleRate = kRate;
    record.info.channels = kChannels;
    record.info.bitsPerSample = 16;
    record.info.frames = kMinutes * 60 * kRate;
    record.info.sourceSize = 0;  // no source file is made: the journal takes no negative size
    record.historyIndex = kVersions - 1;
    record.windowState = R"({"fileName":"three-hours","selectionStart":600,"selectionEnd":660})";
    if (!vt::SessionJournal(folder.path()).Record(record)) return 1;
    // Versions and summaries come from the page cache, as right after the crash (a cold
    // cache after a reboot adds the read of one summary: 1.9 MB per hour).

    vt::AudioManage session(folder.path());
    session.KeepJournal();
    vt::bench::ShownWindow editor(session);
    editor.dialogs.tipAnswers = {vt::ui::kTipOk};
    vt::ui::CMainDlg& window = editor.window;
    vt::ui::TrackView* panel = editor.panel;

    QElapsedTimer timer;
    timer.start();
    const bool restored = window.OfferRestore();
    const double offer = Milliseconds(timer);
    // The summary arrives from the track's reader; then the paint that shows it, the track as
    // the screen gets it.
    vt::ui::SAudioTrack* track = panel->track();
    while (restored && !track->waveformLoaded(kVersions - 1) && timer.elapsed() < 10000) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    QImage frame(track->size(), QImage::Format_ARGB32_Premultiplied);
    track->render(&frame);
    const double shown = Milliseconds(timer);
    if (!restored || !track->waveformLoaded(kVersions - 1)) {
        std::fprintf(stderr, "the restore did not show the waveform\n");
        return 1;
    }
    std::printf("restore of a 3-hour file with %d versions: history and window %.1f ms, waveform painted %.1f ms "
                "after the start (target < 1000 ms)\n",
                kVersions, offer, shown);
    window.OnClose();
    return shown < 1000 ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int edits = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8;
    if (const int failed = RestoreTime()) return failed;
    return CommitCost(edits);
}
