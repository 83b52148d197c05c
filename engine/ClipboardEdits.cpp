#include "engine/ClipboardEdits.h"

#include <unistd.h>

#include "base/ErrorText.h"
#include "base/FileHelpers.h"
#include "engine/EditCommand.h"
#include "engine/VersionWriter.h"

namespace vt {

namespace {

// The current version with [span) replaced by `middle`.
EditList Splice(const AudioManage& session, const SampleSpan& span, EditSegment middle) {
    return {CurrentRange{{0, span.start}}, std::move(middle), CurrentRange{{span.end, CurrentSamples(session)}}};
}

// Replaces the selection with the whole of `file` and selects what went in.
EditResult SpliceFile(AudioManage& session, EditProgress& progress, Selection selection,
                      const std::filesystem::path& file) {
    const SampleSpan span = EditSamples(session, selection);
    const std::int64_t bytes = GetFileSize64(file);
    if (bytes < 0) {
        return {Status::Fail(ErrorKind::OpenFailed, CannotMessage("open", file, "the file is gone")), selection};
    }
    // The writer drops a stray partial frame at the file's end; so does the selection.
    const std::int64_t samples = session.info().WholeFrames(bytes / 2);
    if (Status s = WriteVersion(session, progress, Splice(session, span, WholeFile{file})); !s) return {s, selection};
    return {Status::Ok(), SelectionOver(session, span, samples), true};
}

// Removes the selection; with `toClipboard` the removed audio goes to the clipboard too.
EditResult RemoveSelection(AudioManage& session, Selection selection, bool toClipboard, const EditJob& job) {
    return RunEdit(session, selection, job, [&](EditProgress& progress) -> EditResult {
        const SampleSpan span = EditSamples(session, selection);
        if (span.empty()) return {Status::Ok(), selection};  // nothing to remove: no version, clipboard kept
        const EditList clipboard{CurrentRange{span}};
        const EditList version{CurrentRange{{0, span.start}}, CurrentRange{{span.end, CurrentSamples(session)}}};
        if (Status s = WriteVersion(session, progress, version, toClipboard ? &clipboard : nullptr); !s) {
            return {s, selection};
        }
        return {Status::Ok(), SelectionOver(session, span, 0), true};
    });
}

// Splices the prepared insert file, when there is one, as the end of the insert-file job
// when `job` holds the session for Inserting: a stopped job leaves no insert file behind.
EditResult SplicePreparedFile(AudioManage& session, Selection selection, const EditJob& job) {
    const bool endsInsertJob = job.held && session.HeldBy(*job.held, Activity::Inserting);
    EditResult result = RunEditAs(session, selection, job, endsInsertJob ? Activity::Inserting : Activity::Editing,
                                  [&](EditProgress& progress) -> EditResult {
                                      if (GetFileSize64(session.InsertPath()) < 0) {
                                          return {Status::Fail(ErrorKind::OpenFailed,
                                                               "no decoded file is waiting to be inserted"),
                                                  selection};
                                      }
                                      return SpliceFile(session, progress, selection, session.InsertPath());
                                  });
    if (endsInsertJob && result.status.kind() == ErrorKind::Cancelled) ::unlink(session.InsertPath().c_str());
    return result;
}

}  // namespace

EditResult OnCopy(AudioManage& session, Selection selection, const EditJob& job) {
    return RunEdit(session, selection, job, [&](EditProgress& progress) -> EditResult {
        const SampleSpan span = EditSamples(session, selection);
        if (span.empty()) return {Status::Ok(), selection};  // the clipboard keeps what it holds
        return {WriteClipboard(session, progress, {CurrentRange{span}}), selection};
    });
}

EditResult OnCut(AudioManage& session, Selection selection, const EditJob& job) {
    return RemoveSelection(session, selection, true, job);
}

EditResult OnDelete(AudioManage& session, Selection selection, const EditJob& job) {
    return RemoveSelection(session, selection, false, job);
}

EditResult OnPaste(AudioManage& session, Selection selection, const EditJob& job) {
    return RunEdit(session, selection, job, [&](EditProgress& progress) -> EditResult {
        // No clipboard, or one without a whole frame: a paste would change nothing.
        if (GetFileSize64(session.ClipboardPath()) / 2 < session.info().channels) return {Status::Ok(), selection};
        return SpliceFile(session, progress, selection, session.ClipboardPath());
    });
}

EditResult InsertSilence(AudioManage& session, Selection selection, double seconds, const EditJob& job) {
    return RunEdit(session, selection, job, [&](EditProgress& progress) -> EditResult {
        if (!(seconds > 0)) return {Status::Ok(), selection};
        if (!(seconds <= kMaxSilenceSeconds)) {
            return {Status::Fail(ErrorKind::InvalidArgument, "a silence can last at most 24 hours"), selection};
        }
        const SampleSpan span = EditSamples(session, selection);
        const std::int64_t zeros = session.info().SecondsToOffset(seconds);
        if (Status s = WriteVersion(session, progress, Splice(session, span, ZeroRun{zeros})); !s) return {s, selection};
        return {Status::Ok(), SelectionOver(session, span, zeros), true};
    });
}

EditResult InsertPreparedFile(AudioManage& session, Selection selection, const EditJob& job) {
    return SplicePreparedFile(session, selection, job);
}

EditResult InsertPreparedFile(AudioManage& session, Selection selection, const ActivityLease& inserting,
                              const JobControl& control) {
    if (!session.HeldBy(inserting, Activity::Inserting)) {
        return {Status::Fail(ErrorKind::Busy, inserting.held() ? "the session is not held for inserting a file"
                                                               : "the session is not held"),
                selection};
    }
    return SplicePreparedFile(session, selection, EditJob{&inserting, control});
}

Selection OnSelectAll(const AudioManage& session) { return {0.0, session.GetCurrentDuration()}; }

}  // namespace vt
