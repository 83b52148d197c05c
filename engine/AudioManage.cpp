/*
 * Keeps an edit history as numbered version files in a working folder, with an index marking the
 * current one. An import is decoded into version 0 and becomes the open file when it is adopted; a
 * commit then renames a finished file into the next number and drops the redo versions. Undo and
 * redo move just the index. Each change follows one order: file, version record, counters,
 * journal, observer, because the journal is built from the counters and readers on other threads
 * rely on them. Operations that need the session to themselves take an activity lease first.
 */
#include "engine/AudioManage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>

#include "base/ErrorText.h"
#include "base/FileHelpers.h"
#include "base/RegularFile.h"
#include "base/WorkFolders.h"
#include "codec/ExportName.h"
#include "codec/FileTypes.h"
#include "engine/PcmFileWriter.h"
#include "engine/PeakSummary.h"

namespace vt {

namespace {

// The refusal of a call handed a lease that does not hold the session for `activity`.
Status HeldFor(const ActivityLease& held, Activity activity) {
    // A lease that failed to take its session already carries the reason, so that is passed on;
    // one held for another activity or session gets the Busy text.
    if (!held.held()) return held.status();
    return Status::Fail(ErrorKind::Busy, std::string("the session is not held for ") + DescribeActivity(activity));
}

// Version n's file or summary, for an n below `count`.
bool IsVersionFileBelow(const std::filesystem::path& path, int count) {
    const std::string stem = path.stem().string();
    // Nine digits at most keep std::stoi in range: 999999999 fits an int, while a ten-digit name
    // could make it throw.
    if (stem.empty() || stem.size() > 9 || stem.find_first_not_of("0123456789") != std::string::npos) return false;
    // With a count of 3, "2.pcm" and "2.peaks" match, but "3.pcm" does not.
    return std::stoi(stem) < count && (path.extension() == ".pcm" || path.extension() == ".peaks");
}

}  // namespace

// The member workFolder_ is declared before record_, so it is already set when record_ is built
// from it; the parameter has been moved from by then.
AudioManage::AudioManage(std::filesystem::path workFolder)
    : workFolder_(std::move(workFolder)), record_(workFolder_, [this] { return HistoryState(); }) {}

AudioManage::~AudioManage() = default;

std::filesystem::path AudioManage::GetVersionPath(int n) const { return VersionPathIn(workFolder_, n); }

std::int64_t AudioManage::GetVersionFrames(int n) const {
    // Readers on other threads come through here while the history's thread may be resizing the
    // vector.
    const std::lock_guard lock(versionsMutex_);
    if (n < 0 || n >= static_cast<int>(versions_.size())) return 0;
    const std::int64_t bytes = versions_[static_cast<std::size_t>(n)].file.bytes;
    // Two bytes make a sample: 400 bytes of stereo are 200 samples, so 100 frames. A size that is
    // zero or negative counts as no audio.
    return bytes > 0 ? info_.FramesOf(bytes / 2) : 0;
}

double AudioManage::GetVersionDuration(int n) const { return info_.FramesToSeconds(GetVersionFrames(n)); }

std::int64_t AudioManage::GetCurrentFrames() const { return hasFile() ? GetVersionFrames(historyIndex()) : 0; }

double AudioManage::GetCurrentDuration() const { return info_.FramesToSeconds(GetCurrentFrames()); }

FrameSpan AudioManage::GetEditRange(double startSeconds, double endSeconds) const {
    const double duration = GetCurrentDuration();
    double s = startSeconds;
    double e = endSeconds;
    if (s < 0) s = 0;
    if (e > duration) e = duration;
    // In 10 seconds of audio, 12 to 15 collapses to an empty range at 10. A reversed 8 to 5
    // becomes empty at 8 through the next check.
    if (s > duration) s = e = duration;
    if (e < s) e = s;
    const std::int64_t frames = GetCurrentFrames();
    FrameSpan span{info_.SecondsToFrames(s), info_.SecondsToFrames(e)};
    // Rounding to frames comes after the clamp in seconds, so the result is held to the real frame
    // count once more.
    if (span.end > frames) span.end = frames;
    if (span.start > span.end) span.start = span.end;
    return span;
}

void AudioManage::RemoveVersionFiles(int n) const {
    const auto path = GetVersionPath(n);
    ::unlink(path.c_str());
    ::unlink(PeakPathFor(path).c_str());
}

void AudioManage::DiscardVersionsFrom(int first) {
    if (first >= versionCount()) return;
    // The observer is told while the files, the records and the count are still unchanged.
    if (observer_) observer_->VersionsDiscarded(first);
    RemoveVersionsFrom(first);
}

void AudioManage::RemoveVersionsFrom(int first) {
    // The loop is bounded by the old count, so the files have to go before the count shrinks.
    for (int v = first; v < versionCount(); ++v) RemoveVersionFiles(v);
    if (versionCount() > first) versionCount_.store(first);
    const std::lock_guard lock(versionsMutex_);
    if (static_cast<int>(versions_.size()) > first) versions_.resize(static_cast<std::size_t>(first));
    ForgetExportFrom(first);
}

void AudioManage::ForgetExportFrom(int first) {
    // With version 2 exported, dropping from 2 resets the mark to -1, while dropping from 3 keeps
    // it.
    if (exportedIndex_.load() >= first) exportedIndex_.store(-1);
}

bool AudioManage::HasUnexportedEdits() const {
    if (!hasFile()) return false;
    const int current = historyIndex();
    // The comparison is by number: after exporting version 2 and undoing to version 1, the session
    // counts as unexported again.
    return current != 0 && current != exportedIndex_.load();
}

void AudioManage::DiscardRedoVersions() {
    const int before = versionCount();
    DiscardVersionsFrom(historyIndex() + 1);
    // The journal is rewritten just when something was dropped; with no redo versions it still
    // describes the history.
    if (versionCount() != before) record_.Write();
}

Status AudioManage::CommitVersion(PcmFileWriter& writer) {
    if (!hasFile()) {
        writer.Abandon();
        return Status::Fail(ErrorKind::InvalidArgument, "no file is open");
    }
    // The rename replaces a redo version of the same number atomically, so until it has
    // succeeded the history and every version stay as they were.
    if (Status s = writer.Commit(); !s) return s;
    // For example, with versions 0 to 3 and the index at 1, next is 2: the rename has replaced
    // version 2, version 3 is deleted, and the count ends at 3.
    const int next = historyIndex() + 1;
    if (next < versionCount()) {
        // The rename replaced redo version `next`; it and the later ones are gone.
        if (observer_) observer_->VersionsDiscarded(next);
        // Starts one past `next`, because that number's file is now the newly committed one and
        // must not be unlinked.
        RemoveVersionsFrom(next + 1);
    }
    // The removal above forgets exports from next + 1 on; an export of the replaced version `next`
    // itself has to be forgotten here.
    ForgetExportFrom(next);
    RecordVersion(next);
    // The count grows before the index moves, so a reader on another thread does not find an index
    // beyond the last version.
    versionCount_.store(next + 1);
    historyIndex_.store(next);
    // Follows the counters because HistoryState reads them; any earlier, the journal would
    // describe the history before this commit.
    NoteVersion(next);
    if (observer_) observer_->VersionAdded(next);
    return Status::Ok();
}

bool AudioManage::Undo() {
    const ActivityLease lease = TakeActivity(Activity::Editing);
    // A refused lease means the session is busy. The version files stay in place, which is what
    // lets Redo step forward again.
    if (!lease || historyIndex() <= 0) return false;
    historyIndex_.fetch_sub(1);
    record_.Write();
    return true;
}

bool AudioManage::Redo() {
    const ActivityLease lease = TakeActivity(Activity::Editing);
    if (!lease || historyIndex() >= versionCount() - 1) return false;
    historyIndex_.fetch_add(1);
    record_.Write();
    return true;
}

bool AudioManage::ReturnToSource() {
    // An edit, an insert or an import drives the history from its own thread while it holds
    // the session; playback and an export only read it.
    const Activity now = activity();
    // No lease is taken, since one would be refused during playback or an export. Those two work
    // from a version path fixed when they began, so moving the index does not switch their file.
    if (now != Activity::Idle && now != Activity::Playing && now != Activity::Exporting) return false;
    if (historyIndex() == 0) return false;
    historyIndex_.store(0);
    record_.Write();
    return true;
}

bool AudioManage::Close() {
    const ActivityLease lease = TakeActivity(Activity::Editing);
    if (!lease) return false;
    DeleteWorkingFiles();
    if (observer_) observer_->Reset();
    versionCount_.store(0);
    historyIndex_.store(0);
    {
        const std::lock_guard lock(versionsMutex_);
        versions_.clear();
    }
    exportedIndex_.store(-1);
    record_.ForgetSelection();
    return true;
}

// --- journal ---------------------------------------------------------------------------------

void AudioManage::RecordVersion(int n) {
    // The file is examined before the lock is taken, so readers do not wait on the file system.
    const FileMark mark = MarkOf(GetVersionPath(n));
    const std::lock_guard lock(versionsMutex_);
    // Cutting to n entries drops an old record of version n and those after it, so the push lands
    // at index n. When appending, the size is already n.
    versions_.resize(static_cast<std::size_t>(n));
    // The new serial tells this file apart from an earlier one that had the same number.
    versions_.push_back({mark, false, nextSerial_++});
}

void AudioManage::NoteVersion(int n) {
    // Reads versions_ without the lock, which is sound because the thread driving the history is
    // the one that changes it.
    record_.NoteVersion(n, versions_[static_cast<std::size_t>(n)].serial, GetVersionPath(n));
}

std::optional<JournalRecord> AudioManage::HistoryState() const {
    if (!hasFile()) return std::nullopt;
    JournalRecord record;
    record.info = info_;
    record.historyIndex = historyIndex();
    record.versions = versions_;
    record.clipboard = MarkOf(ClipboardPath());
    record.exportedIndex = exportedIndex_.load();
    return record;
}

void AudioManage::DeleteWorkingFiles() {
    // The journal goes first, so an interruption here does not leave one naming files that are
    // already deleted.
    record_.Remove();
    DeleteFilesInFolder(workFolder_);
}

Status AudioManage::Restore(const JournalRecord& record) {
    const ActivityLease lease = TakeActivity(Activity::Editing);
    if (!lease) return lease.status();
    if (hasFile() || record.versions.empty()) {
        return Status::Fail(ErrorKind::InvalidArgument, "a file is open, or the journal names no version");
    }
    const int count = static_cast<int>(record.versions.size());
    // Every working file the record does not name goes: later versions, a changed clipboard,
    // a prepared insert, what a killed writer left.
    RemoveFilesInFolder(workFolder_, [&](const std::string& name) {
        const std::filesystem::path path = workFolder_ / name;
        // A name for which this returns true is kept. A clipboard recorded with a negative size
        // counts as absent, so a file found there is removed.
        return name == kJournalFileName || (path == ClipboardPath() && record.clipboard.bytes >= 0) ||
               IsVersionFileBelow(path, count);
    });
    info_ = record.info;
    // The path is rebuilt from this session's working folder instead of being taken from the
    // journal.
    info_.pcmPath = GetVersionPath(0);
    record_.Restore(record);
    // With 3 versions, a recorded export of 2 is kept, while 5 would name no version and becomes
    // -1.
    exportedIndex_.store(record.exportedIndex < count ? record.exportedIndex : -1);
    std::vector<JournalVersion> versions = record.versions;
    // Fresh serials come from this session's own counter, so later commits cannot repeat one of
    // them.
    for (JournalVersion& version : versions) version.serial = nextSerial_++;
    {
        const std::lock_guard lock(versionsMutex_);
        versions_.swap(versions);
    }
    for (int n = 0; n < count; ++n) {
        const JournalVersion& version = versions_[static_cast<std::size_t>(n)];
        // Versions the journal did not mark as flushed are queued again.
        if (!version.durable) record_.QueueFlush(n, version.serial, GetVersionPath(n));
    }
    versionCount_.store(count);
    // The count is at least 1 because an empty record was refused above, so the clamp's bounds are
    // in order.
    historyIndex_.store(std::clamp(record.historyIndex, 0, count - 1));
    // The journal now names exactly what was restored.
    record_.Write();
    if (observer_) {
        observer_->Reset();
        for (int n = 0; n < count; ++n) observer_->VersionAdded(n);
    }
    return Status::Ok();
}

ExportRequest AudioManage::BuildExportRequest(const std::filesystem::path& folder, const std::string& baseName,
                                              std::time_t when, ExportFormat format) const {
    ExportRequest request;
    // The format found at import wins; the file type code decides when none was recorded.
    const ExportFormatKind sourceKind = info_.sourceFormat.value_or(ExportFormatOfFileType(info_.formatCode));
    request.format = WithDefaultQuality(ResolveSource(format, sourceKind));
    request.versionPath = GetCurrentVersionPath();
    // Kept with the request so that a successful export marks this version, even if ReturnToSource
    // has moved the current index meanwhile.
    request.versionIndex = historyIndex();
    request.name = MakeExportName(folder, baseName, when, ExportExtension(request.format.kind));
    request.outputPath = request.name.PathFor(1);
    request.info = info_;
    // The source's tags, under the name the user sees for it.
    if (!baseName.empty()) request.info.tags["title"] = baseName;
    return request;
}

Status AudioManage::ExportToFile(const ExportRequest& request, const JobControl& control,
                                 std::filesystem::path* writtenPath) {
    const ActivityLease lease = TakeActivity(Activity::Exporting);
    if (!lease) return lease.status();
    return ExportToFile(lease, request, control, writtenPath);
}

Status AudioManage::ExportToFile(const ActivityLease& held, const ExportRequest& request, const JobControl& control,
                                 std::filesystem::path* writtenPath) try {
    if (!held.Holds(activity_, Activity::Exporting)) return HeldFor(held, Activity::Exporting);
    // No whole frame: an MP3 of nothing is a file no player reads, so none is written.
    const std::int64_t bytes = GetFileSize64(request.versionPath);
    // A stereo frame takes 4 bytes, so a 3-byte file is refused and a 4-byte one passes. A
    // negative size goes on to the encoder, whose status is then returned.
    if (bytes >= 0 && bytes < 2 * request.info.samplesPerFrame()) {
        return Status::Fail(ErrorKind::NoAudio, "there is no audio to export");
    }
    std::function<std::filesystem::path(int)> nameFor;
    // The lambda owns a copy of the name, so it does not depend on the request's lifetime. Without
    // a folder it stays empty, and the encoder gets outputPath alone.
    if (!request.name.folder.empty()) nameFor = [name = request.name](int n) { return name.PathFor(n); };
    Status status = codec_.EncodeToFile(request.versionPath, request.outputPath, request.format, request.info,
                                        request.pieceSeconds, control, std::move(nameFor), writtenPath);
    // The history cannot change while the export holds the session; the journal records the
    // export with its next write on the session's thread (UpdateJournal).
    if (status) exportedIndex_.store(request.versionIndex);
    return status;
} catch (const std::exception& e) {
    return FailedByException(ErrorKind::EncodeFailed, CannotMessage("export", request.outputPath, ""), e);
}

AudioInfo AudioManage::BuildAudioInfo(const std::filesystem::path& source) const {
    AudioInfo info;
    info.pcmPath = GetVersionPath(0);
    info.sourcePath = source;
    info.sourceSize = GetFileSize64(source);
    info.formatCode = GetFileTypeCode(source.string());
    info.fileName = source.filename().string();
    info.title = info.fileName;
    info.folder = source.parent_path();
    return info;
}

Status AudioManage::ImportFile(const std::filesystem::path& source, AudioInfo& info, const JobControl& control) {
    const ActivityLease lease = TakeActivity(Activity::Importing);
    if (!lease) return lease.status();
    return ImportFile(lease, source, info, control);
}

Status AudioManage::ImportFile(const ActivityLease& held, const std::filesystem::path& source, AudioInfo& info,
                               const JobControl& control) try {
    if (!held.Holds(activity_, Activity::Importing)) return HeldFor(held, Activity::Importing);
    if (hasFile()) return Status::Fail(ErrorKind::Busy, "a file is already open; close it first");
    // Fills the caller's record and leaves info_ alone, which is what allows this to run on a
    // worker thread until AdoptImport.
    info = BuildAudioInfo(source);
    if (info.formatCode == kUnsupportedFileType) {
        return Status::Fail(ErrorKind::Unsupported, source.string() + " is not a supported file type");
    }
    if (info.sourceSize < 0) {
        struct stat st {};
        // A failed stat sets errno for the message below; a successful one means the path exists,
        // and its mode explains why it was not accepted.
        const bool found = ::stat(source.c_str(), &st) == 0;
        return Status::Fail(ErrorKind::OpenFailed, found ? NotRegularFileMessage(source, st.st_mode)
                                                         : CannotMessage("open", source, ErrnoText()));
    }
    const DecodeResult result = codec_.Decode(source, info.pcmPath, control);
    if (!result.status) return result.status;
    // The last look at a stop request, after the decode's final report: a stopped import leaves
    // no version file for anyone to adopt.
    if (control.stopRequested()) {
        RemoveVersionFiles(0);
        return Status::Fail(ErrorKind::Cancelled, "importing " + source.string() + " was stopped");
    }
    // These facts are known once the decode has succeeded; after an earlier return, `decoded` is
    // still false.
    info.sampleRate = result.sampleRate;
    info.channels = result.channels;
    info.bitsPerSample = result.bitsPerSample;
    info.frames = result.frames;
    info.tags = result.source.tags;
    info.sourceFormat = result.source.format;
    info.decoded = true;
    return Status::Ok();
} catch (const std::exception& e) {
    // The decode's unfinished version file went with the stack.
    return FailedByException(ErrorKind::NotDecodable, CannotMessage("import", source, ""), e);
}

void AudioManage::AdoptImport(const AudioInfo& info) {
    info_ = info;
    exportedIndex_.store(-1);
    record_.ForgetSelection();
    RecordVersion(0);
    // The index is set before the count, because hasFile turns true with the count and by then the
    // info, the record and the index must all fit version 0.
    historyIndex_.store(0);
    versionCount_.store(1);
    NoteVersion(0);
    if (observer_) {
        observer_->Reset();
        observer_->VersionAdded(0);
    }
}

Status AudioManage::Play(double startSeconds, double endSeconds, IPlaybackListener* listener, bool loop) {
    if (!hasFile() || info_.channels <= 0) return Status::Fail(ErrorKind::InvalidArgument, "no file is open");
    ActivityLease lease = TakeActivity(Activity::Playing);
    if (!lease) return lease.status();
    FrameSpan range = GetEditRange(startSeconds, endSeconds);
    // Saved before the range may be widened: a click at 3 seconds of a 10-second file gives a
    // range of 0 to 10 with playback starting at 3.
    const std::int64_t from = range.start;
    // A click plays from the cursor to the end; its loop goes around the whole audio.
    if (range.empty()) range = {0, GetCurrentFrames()};
    return playback_.Play({GetCurrentVersionPath(), info_.SamplesOf(range), info_.sampleRate, info_.channels,
                           info_.SamplesOf(from), loop},
                          listener, std::move(lease));
}

Status AudioManage::SeekPlayback(double seconds) {
    if (!hasFile()) return Status::Fail(ErrorKind::InvalidArgument, "no file is open");
    // Passing the time as both ends reuses the clamping: -2 becomes frame 0, and 12 in a 10-second
    // file becomes its end.
    return playback_.Seek(info_.SamplesOf(GetEditRange(seconds, seconds).start));
}

}  // namespace vt
