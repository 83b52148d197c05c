#pragma once
// The session's journal: a small text file in the working folder naming what a later start
// needs to rebuild the history exactly (the working format, each version's length, the
// current index, the clipboard and the window's own state). It is replaced whole after every
// change of the history, through a temporary-then-rename write, and it names a version
// only once that version's file is complete and in place. A format line opens it and a
// checksum closes it, so a torn or foreign file is never trusted.
//
// Threads: Record and Remove come from the session's thread, MarkDurable from the version
// syncer's; one lock orders the writes, so the file on disk always holds the latest record.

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
#include "engine/AudioInfo.h"

namespace vt {

// Which file a name held when the journal was written: a file replaced since under the same
// name (a version written over a redo version, a new clipboard) has another inode even when
// its length is the same.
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
    std::string windowState;               // the window's own, kept as it was handed over
};

inline constexpr const char* kJournalFileName = "session.journal";

// The journal's text, and the record a text holds: nullopt for one that is torn (no closing
// checksum, or a wrong one), of another format, or missing a field.
std::string FormatJournal(const JournalRecord& record);
std::optional<JournalRecord> ParseJournal(std::string_view text);
// The record of the journal in `folder`; nullopt when there is none or it is not trusted.
std::optional<JournalRecord> ReadJournal(const std::filesystem::path& folder);

class SessionJournal {
public:
    explicit SessionJournal(std::filesystem::path folder) : folder_(std::move(folder)) {}

    std::filesystem::path path() const { return folder_ / kJournalFileName; }

    // Writes `record` as the journal. A version made by the same commit as one already
    // marked durable stays marked.
    Status Record(JournalRecord record);
    // Version `n` from commit `serial` reached the disk: rewrites the journal saying so and
    // flushes it, unless that version has since been replaced or the journal removed.
    void MarkDurable(int n, std::uint64_t serial);
    // Flushes the journal in place and its folder to the disk. Called off the editing thread:
    // on this machine a synced rewrite took 13 ms as a median and up to 225 ms while a version
    // was being flushed to the same disk, against 2 ms for the rewrite alone. A process that
    // dies still finds the renamed journal; a power cut can cost only what a version not yet
    // flushed costs anyway.
    bool SyncToDisk() const;
    // Deletes the journal; nothing is written again until the next Record.
    void Remove();
    // How long the last rewrite took on the thread that asked for it (the benchmark reads it).
    std::chrono::nanoseconds lastWriteTime() const { return std::chrono::nanoseconds(lastWriteNanos_.load()); }

private:
    Status WriteLocked();

    std::filesystem::path folder_;
    std::mutex mutex_;
    std::optional<JournalRecord> current_;
    std::atomic<std::int64_t> lastWriteNanos_{0};
};

}  // namespace vt
