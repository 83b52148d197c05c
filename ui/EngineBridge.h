#pragma once
// The engine operations the window starts for edits, the insert-file job, export and
// playback, in one place. Each takes what it works on as arguments (the session, the
// selection in seconds, folders and names) and reports failure as a Status.

#include <atomic>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>

#include "app/Status.h"
#include "engine/AudioManage.h"
#include "engine/ExportRequest.h"
#include "ui/TrackPanel.h"

namespace vt::ui {

enum class EditCommand { Copy, Cut, Paste, FadeIn, FadeOut, RemoveSilence };

struct EditResult {
    Status status;
    // Seconds the selection spans afterwards from its left edge; negative keeps it as it is.
    double selectionSeconds = -1.0;
};

// Runs one edit on the current version (UI thread).
EditResult RunEdit(AudioManage& session, EditCommand command, SelectionTimes selection);

// The insert-file job: decodes and converts `file` into the session's insert file on a worker
// thread with a codec unit of its own; the splice follows on the UI thread.
Status PrepareInsertFile(AudioManage& session, const std::filesystem::path& file, std::atomic<bool>& running,
                         IProgressHandler* progress);
EditResult SpliceInsertFile(AudioManage& session, SelectionTimes selection);

// An export prepared on the UI thread (version, output name, audio description) and run on a
// worker thread.
struct ExportJob {
    ExportRequest request;
};
ExportJob PrepareExport(const AudioManage& session, const std::filesystem::path& folder, const std::string& baseName,
                        std::time_t when);
// Writes the MP3; on failure nothing is left at the output path.
Status RunExport(AudioManage& session, const ExportJob& job);

// Position and end of a playback, reported on the playback's own thread.
class IPlaybackReports {
public:
    virtual ~IPlaybackReports() = default;
    // Samples (16-bit units) delivered to the device since the start.
    virtual void OnPlayedSamples(std::int64_t delivered) = 0;
    virtual void OnPlaybackEnded() = 0;
};

Status StartPlayback(AudioManage& session, SampleSpan span, IPlaybackReports* reports);
void StopPlayback(AudioManage& session);

}  // namespace vt::ui
