#pragma once
// Between the main window and its session: starts every long job (an import, the insertion of
// a file from its decode to its splice, each edit command, an export), takes the job's lease,
// runs the job on a thread of its own, relays its progress as percentages and hands its
// outcome back on the UI thread, where the lease is given back once the window has applied
// the outcome. One job at a time: a start while anything holds the session is refused (Busy,
// naming the holder) and starts nothing.
//
// Threads: every member is called on the UI thread (the controller's). While a job's thread
// works it alone drives the session's history and journal; the UI thread only reads the
// session (its atomics and version lengths) until the outcome arrives. History reports and
// the journal's failure notice reach the window queued, before the outcome.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "codec/ProgressHandler.h"
#include "engine/ActivityLease.h"
#include "engine/AudioInfo.h"
#include "engine/EditResult.h"
#include "engine/ExportRequest.h"
#include "engine/JobRunner.h"

namespace vt {
class AudioManage;
}

namespace vt::ui {

enum class JobKind { Import, InsertFile, Edit, Export };

// What each job hands back. `lease` still holds the session when the handler runs; a handler
// may give it back early (before a modal notice), otherwise the controller does right after.
struct ImportEnd {
    Status status;
    AudioInfo info;
    ActivityLease lease;
};
struct InsertEnd {
    Status prepared;                      // the decode and conversion of the file
    std::optional<EditResult> spliced;    // the splice, when the file was prepared
    Selection at;                         // the selection the file replaces
    ActivityLease lease;
};
struct EditEnd {
    EditResult result;
    Selection before;
    ActivityLease lease;
};
struct ExportEnd {
    Status status;
    std::filesystem::path written;  // the file the export wrote (its name may carry a counter)
    ActivityLease lease;
};

class SessionController final : public QObject, private IProgressHandler {
    Q_OBJECT
public:
    // An edit command of the engine (ClipboardEdits.h, Effects.h), run under the job's lease.
    using EditCommand = std::function<EditResult(AudioManage&, Selection, const EditJob&)>;
    // Every job shows its progress only once it has run this long: a short one shows none.
    static constexpr int kProgressDelayMs = 500;

    explicit SessionController(AudioManage& session, QObject* parent = nullptr);
    // Stops the running job and waits for its thread; an outcome not yet handled is dropped.
    ~SessionController() override;

    // Each takes the session for its job here, then runs the job on the job thread and calls
    // `done` on this thread with the outcome. Busy (naming what holds the session) when it is
    // taken: nothing starts and `done` is never called.
    Status StartImport(std::filesystem::path source, std::function<void(ImportEnd&)> done);
    Status StartInsertFile(std::filesystem::path file, Selection at, std::function<void(InsertEnd&)> done);
    Status StartEdit(EditCommand edit, Selection selection, std::function<void(EditEnd&)> done);
    Status StartExport(ExportRequest request, std::function<void(ExportEnd&)> done);

    // From a start until the window has handled the outcome.
    bool busy() const { return running_.has_value(); }
    std::optional<JobKind> running() const { return running_; }
    // The job's thread may be changing the session: from a start until its outcome arrives.
    bool jobThreadWorks() const { return running_.has_value() && !outcomeArrived_; }

    // Asks the running job to stop; it ends at its next block with Cancelled and leaves
    // nothing. Nothing when no job runs.
    void Cancel();
    // Started with each job; its timeout lets the job's progress out (tests follow it).
    const QTimer& progressDelay() const { return progressDelay_; }
    // Hears every progress report of the jobs on the job's thread before it is relayed (tests
    // and benchmarks stop a job at a chosen point through it); null for none. Set while idle.
    void SetProgressTap(IProgressHandler* tap) { tap_ = tap; }
    // Blocks until the running job has ended and its outcome has been handled (tests, the
    // close). The window never calls it inside a command.
    void WaitForIdle();

signals:
    // The running job's progress, 0 to 100, once it has run kProgressDelayMs (its last
    // report then, 0 when it reported nothing yet).
    void Progress(int percent);
    // The outcome of a job was handled and its lease given back.
    void JobEnded();

private:
    // IProgressHandler, on the job's thread: posts changed percentages.
    void OnProgress(const std::string& sourcePath, std::int64_t done, std::int64_t total) override;
    void OnProgressEx(const std::string& sourcePath, std::int64_t done, std::int64_t total) override;
    void PostPercent(std::int64_t done, std::int64_t total);
    void RelayPercent(int percent);

    // Runs `work` on the job thread under `lease`, then `done` here.
    template <typename End>
    Status Launch(JobKind kind, ActivityLease lease, std::function<void(std::stop_token, End&)> work,
                  std::function<void(End&)> done);
    void Begin(JobKind kind);
    void Finish();

    AudioManage& session_;
    JobRunner runner_;
    std::optional<JobKind> running_;
    bool outcomeArrived_ = false;
    std::atomic<int> lastPercent_{-1};
    int heldPercent_ = -1;  // the last report before the progress shows
    bool progressShown_ = false;
    QTimer progressDelay_;
    IProgressHandler* tap_ = nullptr;
};

}  // namespace vt::ui
