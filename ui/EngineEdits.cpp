/*
 * Answers the session's edit operations without touching the session: each edit returns the same
 * Unsupported failure, built in one helper. Select-all is the exception and gives a real result,
 * from zero to the current duration.
 */
#include "ui/EngineEdits.h"

#include "engine/AudioManage.h"

namespace vt {

namespace {
// The caller's selection comes back unchanged and no new version is reported, so showing the
// result moves nothing.
EditResult NotBuilt(Selection selection) {
    return {Status::Fail(ErrorKind::Unsupported, "editing is not part of this build yet"), selection, false};
}
}  // namespace

EditResult OnCopy(AudioManage&, Selection selection) { return NotBuilt(selection); }
EditResult OnCut(AudioManage&, Selection selection) { return NotBuilt(selection); }
EditResult OnPaste(AudioManage&, Selection selection) { return NotBuilt(selection); }
EditResult InsertSilence(AudioManage&, Selection selection, double) { return NotBuilt(selection); }
EditResult InsertPreparedFile(AudioManage&, Selection selection) { return NotBuilt(selection); }
EditResult OnFadeIn(AudioManage&, Selection selection) { return NotBuilt(selection); }
EditResult OnFadeOut(AudioManage&, Selection selection) { return NotBuilt(selection); }
EditResult RemoveSilence(AudioManage&, Selection selection) { return NotBuilt(selection); }

// Select-all needs nothing but the current version's length.
Selection OnSelectAll(const AudioManage& session) { return {0.0, session.GetCurrentDuration()}; }

// The callback runs inside Start, on the caller's own thread, so whatever it uses must be ready
// before the call. An empty callback is skipped.
void InsertFileJob::Start(const AudioManage&, std::filesystem::path, IProgressHandler*, DoneCallback done) {
    if (done) done(Status::Fail(ErrorKind::Unsupported, "inserting a file is not part of this build yet"));
}

}  // namespace vt
