#include "engine/EditCommand.h"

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
        return EditResult{Status::Fail(ErrorKind::OpenFailed, "cannot open " + current.string()), selection};
    }
    return std::nullopt;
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
