/*
 * Decides whether an edit may start and converts between selections in seconds and spans of
 * interleaved samples. RunEditAs calls either GuardEdit, which takes the session, or
 * RefuseEditUnder, which tests a lease the caller already holds; both end in the same file checks.
 * Edit bodies build their segments from EditSamples and CurrentSamples, and SelectionOver turns
 * the outcome back into seconds.
 */
#include "engine/EditCommand.h"

#include "base/ErrorText.h"
#include "base/FileHelpers.h"

namespace vt {

namespace {

// No file, or the current version gone.
std::optional<EditResult> RefuseOnFiles(const AudioManage& session, Selection selection) {
    if (!session.hasFile()) return EditResult{Status::Fail(ErrorKind::InvalidArgument, "no file is open"), selection};
    if (const auto current = session.GetCurrentVersionPath(); GetFileSize64(current) < 0) {
        // A version gone from under the session reads as empty audio; say so rather than find
        // nothing to do.
        return EditResult{Status::Fail(ErrorKind::OpenFailed, CannotMessage("open", current, "the file is gone")),
                          selection};
    }
    return std::nullopt;
}

}  // namespace

EditGuard GuardEdit(AudioManage& session, Selection selection) {
    EditGuard guard{session.TakeActivity(Activity::Editing), std::nullopt};
    // The files are looked at only once the lease is held; a session that cannot be taken is
    // refused with the lease's own status.
    guard.refusal = guard.lease ? RefuseOnFiles(session, selection) : EditResult{guard.lease.status(), selection};
    return guard;
}

std::optional<EditResult> RefuseEditUnder(const AudioManage& session, Selection selection, const ActivityLease& held,
                                          Activity activity) {
    if (!session.HeldBy(held, activity)) {
        const Status refused = held.held() ? Status::Fail(ErrorKind::Busy, std::string("the session is not held for ") +
                                                                               DescribeActivity(activity))
                                           : Status::Fail(ErrorKind::Busy, "the session is not held");
        return EditResult{refused, selection};
    }
    return RefuseOnFiles(session, selection);
}

SampleSpan EditSamples(const AudioManage& session, Selection selection) {
    return session.info().SamplesOf(session.GetEditRange(selection.start, selection.end));
}

std::int64_t CurrentSamples(const AudioManage& session) { return session.info().SamplesOf(session.GetCurrentFrames()); }

Selection SelectionOver(const AudioManage& session, const SampleSpan& span, std::int64_t samples) {
    // `span.start` means the same place in the new version, because the audio before it is copied
    // unchanged. With 0 samples, as after a cut, both ends are equal: a cursor.
    return {session.info().OffsetToSeconds(span.start), session.info().OffsetToSeconds(span.start + samples)};
}

EditResult EditStopped(const std::exception& cause, Selection selection) {
    return {FailedByException(ErrorKind::WriteFailed, "the edit was not made", cause), selection};
}

}  // namespace vt
