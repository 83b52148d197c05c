#include "engine/EditCommand.h"

#include "base/ErrorText.h"
#include "base/FileHelpers.h"

namespace vt {

std::optional<EditResult> RefuseEdit(const AudioManage& session, Selection selection) {
    if (session.IsBusy()) {
        return EditResult{Status::Fail(ErrorKind::Busy, "an export or playback is running"), selection};
    }
    if (!session.hasFile()) return EditResult{Status::Fail(ErrorKind::InvalidArgument, "no file is open"), selection};
    // A version gone from under the session reads as empty audio; say so rather than find
    // nothing to do.
    const auto current = session.GetCurrentVersionPath();
    if (GetFileSize64(current) < 0) {
        return EditResult{Status::Fail(ErrorKind::OpenFailed, CannotMessage("open", current, "the file is gone")),
                          selection};
    }
    return std::nullopt;
}

Selection SelectionOver(const AudioManage& session, const SampleSpan& span, std::int64_t samples) {
    return {session.info().OffsetToSeconds(span.start), session.info().OffsetToSeconds(span.start + samples)};
}

EditResult EditStopped(const std::exception& cause, Selection selection) {
    return {FailedByException(ErrorKind::WriteFailed, "the edit was not made", cause), selection};
}

}  // namespace vt
