#pragma once
// One editing session: the working audio, its version files in the session's working
// folder, and the edit history over them. The editor, the CLI and each test own their own.
//
// Threads: the thread holding the session's lease drives the history. The history, `info`,
// the journal and the window state belong to that thread: the session's own thread (the UI
// thread of the editor) for undo, redo, close, restore and an import's adoption, and an edit
// job's runner while the job's Editing (or Inserting) lease holds the session, from the edit's
// start through its commit and journal. The front takes that lease on its own thread before
// the job starts and releases it there only after it has handled the outcome, so nothing else
// changes the history in between. Meanwhile other threads only read: the counters
// (versionCount, historyIndex, exportedIndex), activity() and the version lengths
// (GetVersionFrames and what builds on it), which are safe to read from any thread.
// An import job only calls ImportFile, which changes no history, and an export job only
// ExportToFile.

#include <atomic>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/Status.h"
#include "engine/ActivityLease.h"
#include "engine/AudioCodec.h"
#include "engine/AudioInfo.h"
#include "engine/EditResult.h"
#include "engine/ExportRequest.h"
#include "engine/HistoryObserver.h"
#include "engine/JournalListener.h"
#include "engine/Playback.h"
#include "engine/PlaybackListener.h"
#include "engine/SessionJournal.h"
#include "engine/SessionRecord.h"

namespace vt {

class PcmFileWriter;

class AudioManage {
public:
    explicit AudioManage(std::filesystem::path workFolder);
    ~AudioManage();
    AudioManage(const AudioManage&) = delete;
    AudioManage& operator=(const AudioManage&) = delete;

    const std::filesystem::path& workFolder() const { return workFolder_; }
    const AudioInfo& info() const { return info_; }
    // Hears every change of the versions (HistoryObserver.h); null for none.
    void SetHistoryObserver(IHistoryObserver* observer) { observer_ = observer; }

    // --- history --------------------------------------------------------------------------
    int versionCount() const { return versionCount_.load(); }
    int historyIndex() const { return historyIndex_.load(); }
    bool hasFile() const { return versionCount() > 0; }

    std::filesystem::path GetVersionPath(int n) const;
    std::filesystem::path GetCurrentVersionPath() const { return GetVersionPath(historyIndex()); }
    // The path the next edit's version takes: the one after the current.
    std::filesystem::path NextVersionPath() const { return GetVersionPath(historyIndex() + 1); }
    // The clipboard and the file waiting to be inserted.
    std::filesystem::path ClipboardPath() const { return workFolder_ / kClipboardFileName; }
    std::filesystem::path InsertPath() const { return workFolder_ / "insert.pcm"; }

    // Frames and seconds of version `n`, or of the current version, as its file was when put
    // in place (committed, imported or restored); 0 for a version that is not there, and for
    // the current version while no file is open. Any thread.
    std::int64_t GetVersionFrames(int n) const;
    double GetVersionDuration(int n) const;
    std::int64_t GetCurrentFrames() const;
    double GetCurrentDuration() const;

    // The selection [start, end] in seconds as frames of the current version, clamped to it:
    // each time to the nearest sample and then down to a whole frame.
    FrameSpan GetEditRange(double startSeconds, double endSeconds) const;

    // Deletes the versions after the current one.
    void DiscardRedoVersions();
    // Makes a fully written version the one after the current: renames the writer's file to
    // NextVersionPath(), discards the other redo versions and moves the history onto it. On
    // failure nothing of the history or the versions changes and the writer's file is gone.
    Status CommitVersion(PcmFileWriter& writer);

    // Each does nothing (false) at its limit or while the session is busy.
    bool Undo();
    bool Redo();
    // Back to version 0; works during playback and an export. Redo versions stay. Refused
    // (false, nothing changes) while an edit, an insert or an import holds the session, whose
    // thread drives the history then; also false when already at version 0.
    bool ReturnToSource();
    // The current version holds edits no export has written: it is neither the imported
    // source (version 0) nor the version last exported. What closing, clearing or opening
    // another file asks about, and what decides whether a session ended by a signal keeps
    // its journal.
    bool HasUnexportedEdits() const;
    // The version last exported, -1 when none since the import (or it was replaced).
    int exportedIndex() const { return exportedIndex_.load(); }
    // Deletes the working files and empties the history; false while busy.
    bool Close();

    // --- journal --------------------------------------------------------------------------
    // The journal, the flushing of versions and what the window hands over to be kept with
    // the history (SessionRecord.h); what the fronts call is forwarded below.
    SessionRecord& record() { return record_; }
    const SessionRecord& record() const { return record_; }
    // From now on keeps a journal of the history in the working folder (the editor does; the
    // CLI and most tests do not): it is rewritten after every change of the history and of the
    // clipboard, and each committed version is flushed to the disk off this thread.
    void KeepJournal() { record_.KeepJournal(); }
    // The window's own state (its texts, output choice and selection), kept as handed over and
    // recorded with the history; written at once when it changed while a file is open.
    void SetWindowState(std::string state) { record_.SetWindowState(std::move(state)); }
    // The same with the selection shown, kept by the journal on its own.
    void SetWindowState(std::string state, Selection selection) {
        record_.SetWindowState(std::move(state), selection);
    }
    const std::string& windowState() const { return record_.windowState(); }
    // The selection last handed over or left by an edit (restored with the history).
    Selection selection() const { return record_.selection(); }
    // Hears a journal that cannot be written; null for none.
    void SetJournalListener(IJournalListener* listener) { record_.SetJournalListener(listener); }
    // Writes the journal now: the clipboard changed outside a commit, or an export ended.
    void UpdateJournal() { record_.Write(); }
    // Makes the history of `record` (from FindRestorableSession) the session's: the same
    // versions, current index and clipboard, no file decoded or copied. The working files the
    // record does not name (later versions, temporary files, a changed clipboard) are deleted.
    // InvalidArgument while a file is open or the session is busy.
    Status Restore(const JournalRecord& record);
    // Deletes the journal and every working file: a declined restore, the window closing.
    void DeleteWorkingFiles();
    // Returns once every committed version has been flushed and marked (tests, benchmarks).
    void WaitForDurability() { record_.WaitForDurability(); }

    // --- activity -------------------------------------------------------------------------
    // An import, an export, a playback and each edit, undo, redo and close need the session
    // to themselves: each takes it (TakeActivity) for its run and gives it back when it ends,
    // and refuses (Busy, naming what holds it) while anything else has it. ReturnToSource
    // works during playback and an export.
    ActivityLease TakeActivity(Activity activity) { return ActivityLease::Take(activity_, activity); }
    Activity activity() const { return activity_.load(); }
    // Whether `lease` holds this session for `activity`.
    bool HeldBy(const ActivityLease& lease, Activity activity) const { return lease.Holds(activity_, activity); }
    bool IsBusy() const { return activity() != Activity::Idle; }
    // The playback's own state; the session's decisions use activity().
    bool IsPlaybackActive() const { return playback_.IsPlaybackActive(); }

    // --- export ---------------------------------------------------------------------------
    // The request for exporting the current version into `folder` in `format`, named from
    // `baseName` and the local time of `when` with the format's extension. "Same as the
    // source" is resolved here (the codec found at import, else the source's extension) and
    // the default quality filled in; the tags are the source's, titled `baseName`.
    ExportRequest BuildExportRequest(const std::filesystem::path& folder, const std::string& baseName,
                                     std::time_t when, ExportFormat format = {}) const;
    // Encodes the request's version into its output path; may run on a worker thread. Holds
    // the session (Exporting) for its whole run. On failure (running out of memory too) no
    // file is left. A file is never replaced: when the name is taken the next counter of the
    // request's name is written, and `writtenPath` (may be null) receives the path written.
    // Audio of no length is refused (NoAudio) and writes nothing. `control` stops it and
    // receives its progress.
    Status ExportToFile(const ExportRequest& request, const JobControl& control = {},
                        std::filesystem::path* writtenPath = nullptr);
    // The same under an Exporting lease the caller took (before its thread started).
    Status ExportToFile(const ActivityLease& held, const ExportRequest& request, const JobControl& control = {},
                        std::filesystem::path* writtenPath = nullptr);

    // --- import ---------------------------------------------------------------------------
    // The record of a file about to be imported (no version number is handed out).
    AudioInfo BuildAudioInfo(const std::filesystem::path& source) const;
    // Decodes `source` into version 0. Safe on a worker thread: it changes neither the
    // history nor `info`; AdoptImport does that on the session's thread. Throws nothing: a
    // rate outside the working range is UnsupportedRate, a source whose size or modification
    // time changed while it was read SourceChanged, running out of memory a failure.
    // `control` stops it and receives its progress; a stop requested up to the decode's last
    // report (done == total) leaves no version file. Holds the session (Importing) for its run.
    Status ImportFile(const std::filesystem::path& source, AudioInfo& info, const JobControl& control = {});
    // The same under an Importing lease the caller took and keeps until it adopts the file.
    Status ImportFile(const ActivityLease& held, const std::filesystem::path& source, AudioInfo& info,
                      const JobControl& control = {});
    // Makes an imported file the open one: version 0 current.
    void AdoptImport(const AudioInfo& info);

    // --- playback -------------------------------------------------------------------------
    // Plays the selection [start, end] in seconds of the current version on the default
    // output device, or from the cursor to the end for a click (start equal to end). Returns
    // once the stream runs; the listener (may be null) hears the position and the end on the
    // playback's own thread. Busy while anything else holds the session.
    //
    // The session is Playing from the moment Play takes it, before the device is opened,
    // until the stream has ended: the playback owns the lease and gives it back when its
    // stream becomes inactive (played out, failed or stopped), or at once when no stream
    // starts. So the state never says Idle while a stream can still sound, and an export or
    // an edit is let in as soon as it has ended.
    //
    // With `loop` the selection plays again and again, without a gap at the seam, until the
    // playback is stopped or the loop turned off (SetPlaybackLoop); a click loops the whole
    // audio, starting at the cursor.
    Status Play(double startSeconds, double endSeconds, IPlaybackListener* listener, bool loop = false);
    // Moves the running playback to `seconds` of the audio (a whole frame, within the audio);
    // from a time past the selection it runs to the audio's end. InvalidArgument when nothing
    // plays.
    Status SeekPlayback(double seconds);
    // Turns the running playback's loop on or off; it takes effect at the next seam.
    void SetPlaybackLoop(bool on) { playback_.SetLoop(on); }
    // Stops at once and releases the device and the session; also after a playback that
    // ended by itself. Returns the read error that cut the playback short, if one did.
    Status StopPlayback() { return playback_.StopPlayback(); }
    const Playback& playback() const { return playback_; }
    Playback& playback() { return playback_; }

private:
    void RemoveVersionFiles(int n) const;
    // Deletes versions `first` and later, reported to the observer; the count shrinks to `first`.
    void DiscardVersionsFrom(int first);
    // The same without the report: the caller reported it.
    void RemoveVersionsFrom(int first);
    // Version `n`'s file was just put in place: its mark (and length) recorded, before the
    // counters name it.
    void RecordVersion(int n);
    // Version `n`, recorded, is now in the history: written into the journal, then queued for
    // flushing.
    void NoteVersion(int n);
    // The history's part of the journal's record; nullopt while no file is open.
    std::optional<JournalRecord> HistoryState() const;
    // Versions from `first` on are gone or replaced: an export of one of them no longer counts.
    void ForgetExportFrom(int first);

    std::filesystem::path workFolder_;
    AudioInfo info_;
    AudioCodec codec_;
    IHistoryObserver* observer_ = nullptr;
    std::atomic<int> versionCount_{0};
    std::atomic<int> historyIndex_{0};
    std::atomic<Activity> activity_{Activity::Idle};
    // What the journal says of each version, version n at index n. Changed only by the thread
    // driving the history, under versionsMutex_, which readers on other threads take.
    std::vector<JournalVersion> versions_;
    mutable std::mutex versionsMutex_;
    std::uint64_t nextSerial_ = 1;
    std::atomic<int> exportedIndex_{-1};
    SessionRecord record_;
    // Last, so it stops before anything else of the session goes away.
    Playback playback_;
};

}  // namespace vt
