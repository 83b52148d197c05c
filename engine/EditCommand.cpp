#include "engine/EditCommand.h"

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
        guard.refusal = EditResult{Status::Fail(ErrorKind::OpenFailed, "cannot open " + current.string()), selection};
    }
    return guard;
}

double OffsetToSeconds(const AudioManage& session, std::int64_t offset) {
    const AudioInfo& info = session.info();
    if (info.sampleRate <= 0 || info.channels <= 0) return 0.0;
    return static_cast<double>(offset) / info.channels / info.sampleRate;
}

Selection SelectionOver(const AudioManage& session, const SampleSpan& span, std::int64_t samples) {
    return {OffsetToSeconds(session, span.start), OffsetToSeconds(session, span.start + samples)};
}

EditResult EditStopped(const std::exception& cause, Selection selection) {
    return {FailedByException(ErrorKind::WriteFailed, "the edit was not made", cause), selection};
}

}  // namespace vt
