#pragma once
// Flushes committed versions to the disk off the editing thread: each version (and its peak
// summary) is handed over after its commit, flushed with fdatasync on the syncer's own thread,
// and then marked durable in the session's journal; a new clipboard the same way. The
// journal's own rewrites are flushed here too, each before anything queued after it: the
// flush of the record that names a new file flushes the folder, and with it the file's name,
// before the file's data is flushed and called durable.
// A power cut can only cost the versions not yet marked, which a restore finds short or
// missing and ends the history before.
//
// Threads: Add, SyncJournal, Clear and the destructor belong to the session's thread; the flushes run on
// the syncer's thread, which lives as long as the syncer.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <stop_token>
#include <thread>

#include "engine/SessionJournal.h"

namespace vt {

class VersionSyncer {
public:
    explicit VersionSyncer(SessionJournal& journal);
    // Stops the thread after the flush in progress; versions still waiting stay unmarked.
    ~VersionSyncer();
    VersionSyncer(const VersionSyncer&) = delete;
    VersionSyncer& operator=(const VersionSyncer&) = delete;

    // Queues version `n` of commit `serial`, whose file is `pcmPath`.
    void Add(int n, std::uint64_t serial, std::filesystem::path pcmPath);
    // Queues the clipboard file `path`, as `mark` says it was when the journal named it.
    void AddClipboard(std::filesystem::path path, FileMark mark);
    // Flushes the journal, just rewritten, before the next version.
    void SyncJournal();
    // Drops what waits and returns once no flush is in progress (the files are about to go).
    void Clear();
    // Returns once everything queued before the call has been flushed (tests, benchmarks).
    void WaitUntilIdle();

private:
    struct Pending {
        int n;  // -1: the clipboard
        std::uint64_t serial;
        std::filesystem::path pcmPath;
        FileMark clipboard;
    };
    // Flushes what `next` names; true when it reached the disk.
    bool Flush(const Pending& next, const std::stop_token& stop);
    void Run(std::stop_token stop);

    SessionJournal& journal_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::condition_variable idle_;
    std::deque<Pending> pending_;
    bool journalToSync_ = false;
    bool flushing_ = false;
    // Last: the thread starts once everything above exists and stops before it goes.
    std::jthread thread_;
};

}  // namespace vt
