#pragma once
// The session's journal: a small text file in the working folder naming what a later start
// needs to rebuild the history exactly (the working format, each version's length, the
// current index, the clipboard, the last exported version, the selection and the window's own
// state). It names a version only once that version's file is complete and in place.
//
// The file holds two slots of one fixed size, each a whole record opened by a format line,
// numbered by a sequence and closed by a checksum (CRC-32C) over the whole slot but the
// checksum's own digits, the rest of the slot zeros. A change is written in place, so a
// rewrite needs no new disk space (an undo on a full disk is still recorded). Only the first
// record, or one too large for its slot, creates the file anew (temporary file, then rename).
// Journals of the earlier formats (slots sealed with FNV-1a over the record's text; one record
// without slots) are still read.
//
// What survives a power cut. One slot is the durable one: its record reached the disk. Every
// record is written into the other slot, again and again, until a flush (SyncToDisk, on the
// version syncer's thread) has taken it; only then does the durable slot change, and the next
// record goes to the slot just left. So at no moment are both slots unflushed: a cut that
// drops or tears the slot being written leaves the durable one whole, and the sequence picks
// the newer whole record. What the journal calls durable was on the disk before the record
// saying so was written: a version's data, its summary and its name (the folder flushed); the
// clipboard's the same way. A new file that replaces a journal is flushed before its rename.
// A version not (yet) called durable is restored only when its size and inode still match
// (FindRestorableSession), as after a crash of the process alone.
//
// Threads: Record and Remove come from the session's thread, MarkDurable, MarkClipboardDurable
// and SyncToDisk from the version syncer's; one lock orders the writes, so the file holds the
// latest record for any process that reads it.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Status.h"
#include "base/UniqueFd.h"
#include "engine/AudioInfo.h"
#include "engine/EditResult.h"

namespace vt {

// Which file a name held when the journal was written: a file replaced since under the same
// name (a version written over a redo version, a new clipboard) has another inode even when
// its length is the same. Only a regular file of this user counts: a symbolic link, a
// folder or another user's file is no file (bytes -1).
struct FileMark {
    std::int64_t bytes = -1;  // -1: no such file
    std::uint64_t inode = 0;
    friend bool operator==(const FileMark&, const FileMark&) = default;
};
FileMark MarkOf(const std::filesystem::path& path);

struct JournalVersion {
    FileMark file;
    bool durable = false;      // its data (and its summary's) reached the disk
    std::uint64_t serial = 0;  // which commit made it; kept in memory only
};

struct JournalRecord {
    AudioInfo info;
    int historyIndex = 0;
    std::vector<JournalVersion> versions;  // version n at index n
    FileMark clipboard;                    // bytes -1: no clipboard
    bool clipboardDurable = false;         // its data reached the disk
    int exportedIndex = -1;                // the version last exported; -1: none since the import
    Selection selection;                   // what the window showed selected
    std::string windowState;               // the window's own, kept as it was handed over
    std::uint64_t sequence = 0;            // which write made it; the newer slot wins
};

inline constexpr const char* kJournalFileName = "session.journal";

// The text of one record, and the record a text holds: nullopt for one that is torn (no
// closing checksum, or a wrong one), of another format, missing a field, or holding settings
// no import makes (a rate, channel count, sample size, file type or length out of range, an
// index past the versions) -- a journal that says such things was not written by us.
// `slotBytes` is named in the text, so a file cut short is told from a whole one.
// FormatJournal's text is sealed for a slot of `slotBytes` (0: the text alone) that holds it
// followed by zeros; ParseJournal takes such a whole slot (or the text alone).
std::string FormatJournal(const JournalRecord& record, std::size_t slotBytes = 0);
std::optional<JournalRecord> ParseJournal(std::string_view slot);
// The newest whole record of the journal in `folder`; nullopt when there is none or it is
// not trusted. The journal must be a regular file of this user, reached without following
// a symbolic link.
std::optional<JournalRecord> ReadJournal(const std::filesystem::path& folder);

class SessionJournal {
public:
    explicit SessionJournal(std::filesystem::path folder) : folder_(std::move(folder)) {}

    std::filesystem::path path() const { return folder_ / kJournalFileName; }

    // Writes `record` as the journal. A version made by the same commit as one already
    // marked durable stays marked. A failure leaves the journal's previous record whole.
    Status Record(JournalRecord record);
    // Version `n` from commit `serial` reached the disk: rewrites the journal saying so and
    // flushes it, unless that version has since been replaced or the journal removed.
    void MarkDurable(int n, std::uint64_t serial);
    // The clipboard file `clipboard` reached the disk: the same, unless the journal names
    // another clipboard by now.
    void MarkClipboardDurable(const FileMark& clipboard);
    // Flushes the journal in place and its folder to the disk, and makes the slot written
    // last the durable one. Called off the editing thread: on this machine a synced rewrite
    // took 13 ms as a median and up to 225 ms while a version was being flushed to the same
    // disk, against 2 ms for the rewrite alone. A process that dies still finds the latest
    // record; a power cut costs at most the records since the last flush.
    bool SyncToDisk();
    // Deletes the journal; nothing is written again until the next Record, which creates it.
    void Remove();
    // How long the last rewrite took on the thread that asked for it (the benchmark reads it).
    std::chrono::nanoseconds lastWriteTime() const { return std::chrono::nanoseconds(lastWriteNanos_.load()); }

private:
    Status WriteLocked();
    // Creates the file with `record` in its first slot, the slots large enough for it.
    Status CreateLocked(JournalRecord& record);

    std::filesystem::path folder_;
    mutable std::mutex mutex_;
    std::optional<JournalRecord> current_;
    UniqueFd file_;              // the journal, open while it exists
    std::size_t slotBytes_ = 0;
    int durableSlot_ = 1;        // the slot whose record reached the disk; the other is written
    std::size_t slotLength_[2] = {0, 0};         // where each slot's zeros begin
    std::uint64_t slotSequence_[2] = {0, 0};     // the record each slot was last written with
    std::uint64_t generation_ = 0;               // which file: a flush of a replaced one counts not
    std::uint64_t sequence_ = 0;
    std::atomic<std::int64_t> lastWriteNanos_{0};
};

}  // namespace vt
