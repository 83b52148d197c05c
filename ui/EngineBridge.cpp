/*
 * Passes export through to the session and answers edits, file insertion and playback with an
 * Unsupported status that names the operation. An export takes two calls: PrepareExport fixes the
 * request, and RunExport later writes from that request alone.
 */
#include "ui/EngineBridge.h"

namespace vt::ui {

namespace {
Status NotBuilt(const char* what) {
    return Status::Fail(ErrorKind::Unsupported, std::string(what) + " is not part of this build yet");
}
}  // namespace

// The negative length goes with the failure so that the caller keeps its selection.
EditResult RunEdit(AudioManage&, EditCommand, SelectionTimes) { return {NotBuilt("editing"), -1.0}; }

Status PrepareInsertFile(AudioManage&, const std::filesystem::path&, std::atomic<bool>&, IProgressHandler*) {
    return NotBuilt("inserting a file");
}

EditResult SpliceInsertFile(AudioManage&, SelectionTimes) { return {NotBuilt("inserting a file"), -1.0}; }

ExportJob PrepareExport(const AudioManage& session, const std::filesystem::path& folder, const std::string& baseName,
                        std::time_t when) {
    return {session.BuildExportRequest(folder, baseName, when)};
}

Status RunExport(AudioManage& session, const ExportJob& job) { return session.ExportToFile(job.request); }

Status StartPlayback(AudioManage&, SampleSpan, IPlaybackReports*) { return NotBuilt("playback"); }

void StopPlayback(AudioManage&) {}

}  // namespace vt::ui
