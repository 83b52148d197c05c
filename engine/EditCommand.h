#pragma once
// The steps every edit command shares: the guard that holds the session and the selection an
// edit leaves.

#include <exception>
#include <optional>
#include <utility>

#include "engine/AudioManage.h"
#include "engine/EditProgress.h"
#include "engine/EditResult.h"

namespace vt {

// What an edit command holds for its run: the session (Editing), or the reason it may not
// run: the session is busy (an import, an export, playback or another edit), no file is
// open, or the current version cannot be opened.
struct EditGuard {
    ActivityLease lease;
    std::optional<EditResult> refusal;
};
EditGuard GuardEdit(AudioManage& session, Selection selection);
// The same checks for an edit that runs under a lease its caller holds: refused unless `held`
// holds the session for `activity`.
std::optional<EditResult> RefuseEditUnder(const AudioManage& session, Selection selection, const ActivityLease& held,
                                          Activity activity);

// The selection that starts where `span` starts and lasts `samples` samples.
Selection SelectionOver(const AudioManage& session, const SampleSpan& span, std::int64_t samples);

// What an edit's list of segments is made of: the selection as a span of the current
// version's interleaved samples (GetEditRange), and that version's length in samples.
SampleSpan EditSamples(const AudioManage& session, Selection selection);
std::int64_t CurrentSamples(const AudioManage& session);

// The result of an edit an exception stopped (memory ran out, no thread could start): the
// files it was writing went with the stack, so nothing changed and the selection stays.
EditResult EditStopped(const std::exception& cause, Selection selection);

// Runs one edit command: holds the session for the edit's run (or, for a job, checks that the
// job's lease holds it for `heldFor`), or returns why it may not run; runs `body` with the
// edit's progress (EditProgress.h, from the job's control), and turns an exception that stops
// it into a failure that changed nothing. A stop requested before the edit begins ends it at
// once with Cancelled. The journal is written once, after the edit, naming its version with
// the selection it leaves.
template <typename Body>
EditResult RunEditAs(AudioManage& session, Selection selection, const EditJob& job, Activity heldFor, Body&& body) {
    try {
        EditGuard guard;
        if (job.held) guard.refusal = RefuseEditUnder(session, selection, *job.held, heldFor);
        else guard = GuardEdit(session, selection);
        if (guard.refusal) return *guard.refusal;
        EditProgress progress(job.control, session.GetCurrentVersionPath().string());
        if (progress.stopRequested()) return {EditProgress::Stopped(), selection};
        const SessionRecord::Batch batch(session.record());
        EditResult result = body(progress);
        if (result.status && result.newVersion) session.record().SetEditSelection(result.selection);
        return result;
    } catch (const std::exception& e) {
        return EditStopped(e, selection);
    }
}

// RunEditAs for an edit command proper: a job's lease holds the session for Editing.
template <typename Body>
EditResult RunEdit(AudioManage& session, Selection selection, const EditJob& job, Body&& body) {
    return RunEditAs(session, selection, job, Activity::Editing, std::forward<Body>(body));
}

}  // namespace vt
