#include "engine/SessionRecord.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/VersionSyncer.h"

namespace vt {

namespace {

// A selection the journal can hold: finite, from zero on, start before end.
Selection Tidy(Selection selection) {
    const auto tidy = [](double t) { return std::isfinite(t) && t > 0 ? t : 0.0; };
    Selection out{tidy(selection.start), tidy(selection.end)};
    if (out.end < out.start) std::swap(out.start, out.end);
    return out;
}

}  // namespace

std::filesystem::path VersionPathIn(const std::filesystem::path& folder, int n) {
    return folder / (std::to_string(n) + ".pcm");
}

std::optional<JournalRecord> FindRestorableSession(const std::filesystem::path& workFolder) {
    std::optional<JournalRecord> record = ReadJournal(workFolder);
    if (!record) return std::nullopt;
    std::size_t whole = 0;
    while (whole < record->versions.size() &&
           MarkOf(VersionPathIn(workFolder, static_cast<int>(whole))) == record->versions[whole].file) {
        ++whole;
    }
    if (whole == 0) return std::nullopt;
    record->versions.resize(whole);
    record->historyIndex = std::min(record->historyIndex, static_cast<int>(whole) - 1);
    if (!(MarkOf(workFolder / kClipboardFileName) == record->clipboard)) {
        record->clipboard = {};
        record->clipboardDurable = false;
    }
    return record;
}

SessionRecord::SessionRecord(std::filesystem::path workFolder, HistoryState history)
    : workFolder_(std::move(workFolder)), history_(std::move(history)) {}

SessionRecord::~SessionRecord() = default;

void SessionRecord::KeepJournal() {
    if (journal_) return;
    journal_ = std::make_unique<SessionJournal>(workFolder_);
    syncer_ = std::make_unique<VersionSyncer>(*journal_);
}

void SessionRecord::Write() {
    if (!journal_) return;
    if (holds_ > 0) {
        writeWaiting_ = true;
        return;
    }
    std::optional<JournalRecord> record = history_();
    if (!record) return;
    record->selection = selection_;
    record->windowState = windowState_;
    // A journal that cannot be written leaves the previous one, which names only whole
    // versions: a restore then ends earlier, never on a broken version. The user hears of it
    // once, since a crash would now bring back an earlier state.
    const FileMark clipboard = record->clipboard;
    const Status written = journal_->Record(std::move(*record));
    if (written) {
        failureReported_ = false;
        if (syncer_) syncer_->SyncJournal();
        // A new clipboard, now named, is flushed and then called durable.
        if (syncer_ && clipboard.bytes >= 0 && !(clipboard == clipboardQueued_)) {
            syncer_->AddClipboard(workFolder_ / kClipboardFileName, clipboard);
        }
        clipboardQueued_ = clipboard;
    } else if (!failureReported_) {
        failureReported_ = true;
        if (journalListener_) journalListener_->OnJournalNotWritten(written);
    }
}

void SessionRecord::NoteVersion(int n, std::uint64_t serial, const std::filesystem::path& path) {
    Write();
    // Queued after the journal's flush, which names it, so that flush does not wait behind
    // hundreds of megabytes on the same disk; and only once the journal names it, or its
    // durable mark would find nothing to mark.
    if (!syncer_) return;
    if (holds_ > 0) syncsWaiting_.push_back({n, serial, path});
    else syncer_->Add(n, serial, path);
}

SessionRecord::Batch::~Batch() {
    if (--record_.holds_ > 0) return;
    try {
        if (std::exchange(record_.writeWaiting_, false)) record_.Write();
        for (PendingSync& sync : std::exchange(record_.syncsWaiting_, {})) {
            record_.syncer_->Add(sync.n, sync.serial, std::move(sync.path));
        }
    } catch (const std::exception&) {
        // Out of memory: the journal keeps its record from before the edit, and a version
        // not queued is flushed by the system in time; only its durable mark is missing.
    }
}

void SessionRecord::SetEditSelection(Selection selection) {
    selection_ = Tidy(selection);
    Write();
}

void SessionRecord::SetWindowState(std::string state) {
    if (state == windowState_) return;
    windowState_ = std::move(state);
    Write();
}

void SessionRecord::SetWindowState(std::string state, Selection selection) {
    selection = Tidy(selection);
    if (state == windowState_ && selection == selection_) return;
    windowState_ = std::move(state);
    selection_ = selection;
    Write();
}

void SessionRecord::Restore(const JournalRecord& record) {
    windowState_ = record.windowState;
    selection_ = record.selection;
}

void SessionRecord::QueueFlush(int n, std::uint64_t serial, const std::filesystem::path& path) {
    if (syncer_) syncer_->Add(n, serial, path);
}

void SessionRecord::Remove() {
    // The journal goes first and the syncer settles, so nothing rewrites it afterwards.
    if (journal_) journal_->Remove();
    if (syncer_) syncer_->Clear();
    clipboardQueued_ = {};
}

void SessionRecord::WaitForDurability() {
    if (syncer_) syncer_->WaitUntilIdle();
}

}  // namespace vt
