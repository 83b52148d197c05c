#pragma once
// The session's record of itself in its working folder: the journal of the history
// (SessionJournal.h), the flushing of committed versions and of the clipboard to the disk
// (VersionSyncer.h), and what the window hands over to be kept with them (its own state and
// the selection). AudioManage holds one, tells it of every change of the history, and is
// asked for the history's part of each record when one is written.
//
// Threads: every member belongs to the thread driving the session's history (AudioManage.h).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Status.h"
#include "engine/EditResult.h"
#include "engine/JournalListener.h"
#include "engine/SessionJournal.h"

namespace vt {

class VersionSyncer;

inline constexpr const char* kClipboardFileName = "copy.pcm";

// The file of version `n` in the working folder `folder`.
std::filesystem::path VersionPathIn(const std::filesystem::path& folder, int n);

// What the journal in a working folder can restore: its record with the history ended before
// the first version whose file is missing or is not the file the journal named, and without
// the clipboard when that file changed. A version or clipboard is taken when its length and
// inode match, whether or not the journal called it durable: after a killed process its data
// is whole in the system's cache; after a power cut what the journal called durable is whole
// on the disk, and what it did not is kept only when its length survived. nullopt when there
// is no trusted journal or not even version 0 is whole.
std::optional<JournalRecord> FindRestorableSession(const std::filesystem::path& workFolder);

class SessionRecord {
public:
    // The history's part of a record (format, current index, versions, clipboard, last
    // export) as it is now; nullopt while no file is open, when nothing is written.
    using HistoryState = std::function<std::optional<JournalRecord>()>;

    SessionRecord(std::filesystem::path workFolder, HistoryState history);
    ~SessionRecord();
    SessionRecord(const SessionRecord&) = delete;
    SessionRecord& operator=(const SessionRecord&) = delete;

    // From now on keeps the journal (the editor does; the CLI and most tests do not).
    void KeepJournal();
    const SessionJournal* journal() const { return journal_.get(); }
    // Hears a journal that cannot be written; null for none.
    void SetJournalListener(IJournalListener* listener) { journalListener_ = listener; }

    // The window's own state, kept as handed over; written at once when it changed.
    void SetWindowState(std::string state);
    // The same with the selection shown.
    void SetWindowState(std::string state, Selection selection);
    const std::string& windowState() const { return windowState_; }
    Selection selection() const { return selection_; }
    // The selection an edit leaves, recorded with the edit's version.
    void SetEditSelection(Selection selection);
    // A new file or none: no selection to keep.
    void ForgetSelection() { selection_ = {}; }

    // Writes the journal now (or when the batch holding it ends).
    void Write();
    // Version `n` of commit `serial`, whose file is `path`, has joined the history: written
    // into the journal, then queued for flushing.
    void NoteVersion(int n, std::uint64_t serial, const std::filesystem::path& path);
    // Takes the window's state and selection of a restored `record`; the session then queues
    // the versions not yet durable (QueueFlush) and writes.
    void Restore(const JournalRecord& record);
    // Queues version `n` of commit `serial` for flushing at once.
    void QueueFlush(int n, std::uint64_t serial, const std::filesystem::path& path);
    // Deletes the journal and lets the syncer settle, before the working files go.
    void Remove();
    // Returns once every version queued has been flushed and marked (tests, benchmarks).
    void WaitForDurability();

    // Holds the journal's writes for one edit command, so that its first record names the
    // new version together with the selection the edit leaves (SetEditSelection), then writes
    // once when it goes. A crash meanwhile leaves the record from before the edit, which names
    // only what was whole then.
    class Batch {
    public:
        explicit Batch(SessionRecord& record) : record_(record) { ++record_.holds_; }
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        SessionRecord& record_;
    };

private:
    struct PendingSync {
        int n;
        std::uint64_t serial;
        std::filesystem::path path;
    };

    std::filesystem::path workFolder_;
    HistoryState history_;
    Selection selection_;
    std::string windowState_;
    IJournalListener* journalListener_ = nullptr;
    bool failureReported_ = false;
    // While a Batch holds the journal: whether a write waits, and the versions to flush once
    // the journal names them.
    int holds_ = 0;
    bool writeWaiting_ = false;
    std::vector<PendingSync> syncsWaiting_;
    FileMark clipboardQueued_;  // the clipboard last handed to the syncer
    std::unique_ptr<SessionJournal> journal_;
    // After the journal, so its thread stops before the journal goes.
    std::unique_ptr<VersionSyncer> syncer_;
};

}  // namespace vt
