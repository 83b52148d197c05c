#pragma once
// Cut, copy, paste, silence and file insertion, and select-all. Each takes the selection and
// returns the one to show: a cursor at the cut point after a cut or a delete, the pasted or inserted
// audio selected after a paste or an insert, unchanged after a copy. The clipboard is the
// working folder's "copy.pcm".
//
// Threads: the thread that holds the session for the edit: the caller's, or for an edit run
// as a job (EditJob, EditResult.h) the job's.

#include "engine/ActivityLease.h"
#include "engine/EditResult.h"

namespace vt {

class AudioManage;

// Both do nothing (no version, the clipboard kept) when the selection holds no whole frame.
EditResult OnCopy(AudioManage& session, Selection selection, const EditJob& job = {});
EditResult OnCut(AudioManage& session, Selection selection, const EditJob& job = {});
// A cut that leaves the clipboard alone: the selection goes, the cursor stays at the cut point.
EditResult OnDelete(AudioManage& session, Selection selection, const EditJob& job = {});
// Does nothing when the clipboard is missing or empty; at a cursor it inserts the
// clipboard, over a selection it replaces the selection.
EditResult OnPaste(AudioManage& session, Selection selection, const EditJob& job = {});
// The longest silence one insert writes; a longer one is refused (InvalidArgument) instead
// of filling the disk with zeros.
inline constexpr double kMaxSilenceSeconds = 24 * 60 * 60;
// Inserts `seconds` of silence (whole frames); nothing when `seconds` is not positive.
EditResult InsertSilence(AudioManage& session, Selection selection, double seconds, const EditJob& job = {});
// Splices the prepared insert file (InsertFileJob.h) in place of the selection. As the end of
// an insert-file job, `job.held` is the job's Inserting lease, which holds the session from the
// decode to here (an Editing lease does too); a stopped splice then leaves no insert file.
EditResult InsertPreparedFile(AudioManage& session, Selection selection, const EditJob& job = {});
// The same under the insert-file job's lease (InsertFileJob.h); refused (Busy) unless
// `inserting` holds the session for Inserting.
EditResult InsertPreparedFile(AudioManage& session, Selection selection, const ActivityLease& inserting,
                              const JobControl& control = {});
// The whole current version.
Selection OnSelectAll(const AudioManage& session);

}  // namespace vt
