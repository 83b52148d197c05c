#include "engine/EditCommand.h"

#include "base/ErrorText.h"
#include "base/FileHelpers.h"

namespace vt {

EditGuard GuardEdit(AudioManage& session, Selection selection) {
    EditGuard guard{session.TakeActivity(Activity::Editing), std::nullopt};
    if (!guard.lease) {
        guard.refusal = EditResult{guard.lease.status(), selection};
    } else if (!session.hasFile()) {
        guard.refusal = EditResult{Status::Fail(ErrorKind::InvalidArgument, "no file is open"), selection};
    } else if (const auto current = session.GetCurrentVersionPath(); GetFileSize64(current) < 0) {
        // A version gone from under the session reads as empty audio; say so rather than find
        // nothing to do.
        guard.refusal = EditResult{
            Status::Fail(ErrorKind::OpenFailed, CannotMessage("open", current, "the file is gone")), selection};
    }
    return guard;
}

Selection SelectionOver(const AudioManage& session, const SampleSpan& span, std::int64_t samples) {
    return {session.info().OffsetToSeconds(span.start), session.info().OffsetToSeconds(span.start + samples)};
}

EditResult EditStopped(const std::exception& cause, Selection selection) {
    return {FailedByException(ErrorKind::WriteFailed, "the edit was not made", cause), selection};
}

}  // namespace vt
