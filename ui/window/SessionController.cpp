#include "ui/window/SessionController.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <system_error>
#include <utility>

#include "engine/AudioManage.h"
#include "engine/ClipboardEdits.h"
#include "engine/InsertFileJob.h"

namespace vt::ui {

SessionController::SessionController(AudioManage& session, QObject* parent) : QObject(parent), session_(session) {
    progressDelay_.setSingleShot(true);
    progressDelay_.setTimerType(Qt::PreciseTimer);
    progressDelay_.setInterval(kProgressDelayMs);
    connect(&progressDelay_, &QTimer::timeout, this, [this] {
        if (!running_ || outcomeArrived_) return;
        progressShown_ = true;
        emit Progress(heldPercent_ < 0 ? 0 : heldPercent_);
    });
}

SessionController::~SessionController() {
    runner_.RequestStop();
    runner_.Join();
}

void SessionController::Begin(JobKind kind) {
    running_ = kind;
    outcomeArrived_ = false;
    lastPercent_.store(-1);
    heldPercent_ = -1;
    // One rule for every job: its progress shows once it has run kProgressDelayMs.
    progressShown_ = false;
    progressDelay_.start();
}

void SessionController::Finish() {
    progressDelay_.stop();
    running_.reset();
    outcomeArrived_ = false;
    emit JobEnded();
}

template <typename End>
Status SessionController::Launch(JobKind kind, ActivityLease lease, std::function<void(std::stop_token, End&)> work,
                                 std::function<void(End&)> done) {
    if (!lease) return lease.status();
    // The last job's outcome is still being shown (a notice after it gave its lease back).
    if (running_) return Status::Fail(ErrorKind::Busy, "the last job has not ended");
    Begin(kind);
    auto end = std::make_shared<End>();
    end->lease = std::move(lease);
    runner_.Start([this, end, work = std::move(work), done = std::move(done)](std::stop_token stop) mutable {
        work(std::move(stop), *end);
        // Queued after every report the job's thread made, so the window has the history the
        // job left before it handles the outcome. Dropped with the controller.
        QMetaObject::invokeMethod(
            this,
            [this, end, done = std::move(done)] {
                outcomeArrived_ = true;
                if (done) done(*end);
                end->lease.Release();
                Finish();
            },
            Qt::QueuedConnection);
    });
    return Status::Ok();
}

Status SessionController::StartImport(std::filesystem::path source, std::function<void(ImportEnd&)> done) {
    return Launch<ImportEnd>(
        JobKind::Import, session_.TakeActivity(Activity::Importing),
        [this, source = std::move(source)](std::stop_token stop, ImportEnd& end) {
            end.status = session_.ImportFile(end.lease, source, end.info, JobControl{std::move(stop), this});
        },
        std::move(done));
}

Status SessionController::StartInsertFile(std::filesystem::path file, Selection at,
                                          std::function<void(InsertEnd&)> done) {
    return Launch<InsertEnd>(
        JobKind::InsertFile, session_.TakeActivity(Activity::Inserting),
        [this, file = std::move(file), at](std::stop_token stop, InsertEnd& end) {
            end.at = at;
            end.prepared = PrepareInsertFile(session_, file, JobControl{stop, this});
            if (!end.prepared) return;
            if (stop.stop_requested()) {
                // Stopped between the decode and the splice: the prepared file goes too.
                std::error_code ignored;
                std::filesystem::remove(session_.InsertPath(), ignored);
                end.prepared = Status::Fail(ErrorKind::Cancelled, "the insertion was cancelled");
                return;
            }
            // The splice stops too; its progress would start the bar over, so the decode's 100 % stays.
            end.spliced = InsertPreparedFile(session_, at, end.lease, JobControl{stop, nullptr});
        },
        std::move(done));
}

Status SessionController::StartEdit(EditCommand edit, Selection selection, std::function<void(EditEnd&)> done) {
    return Launch<EditEnd>(
        JobKind::Edit, session_.TakeActivity(Activity::Editing),
        [this, edit = std::move(edit), selection](std::stop_token stop, EditEnd& end) {
            end.before = selection;
            end.result = edit(session_, selection, EditJob{&end.lease, JobControl{std::move(stop), this}});
        },
        std::move(done));
}

Status SessionController::StartExport(ExportRequest request, std::function<void(ExportEnd&)> done) {
    return Launch<ExportEnd>(
        JobKind::Export, session_.TakeActivity(Activity::Exporting),
        [this, request = std::move(request)](std::stop_token stop, ExportEnd& end) {
            end.status = session_.ExportToFile(end.lease, request, JobControl{std::move(stop), this}, &end.written);
        },
        std::move(done));
}

void SessionController::Cancel() {
    if (running_) runner_.RequestStop();
}

void SessionController::WaitForIdle() {
    runner_.Join();
    // The outcome and the history reports before it are queued on this thread, in order. An
    // outcome already being handled further up this thread's stack (a close from inside its
    // notice) is not waited for.
    while (running_ && !outcomeArrived_) QCoreApplication::sendPostedEvents();
}

void SessionController::OnProgress(const std::string& sourcePath, std::int64_t done, std::int64_t total) {
    PostPercent(done, total);
    if (tap_) tap_->OnProgress(sourcePath, done, total);
}

void SessionController::OnProgressEx(const std::string& sourcePath, std::int64_t done, std::int64_t total) {
    PostPercent(done, total);
    if (tap_) tap_->OnProgressEx(sourcePath, done, total);
}

void SessionController::PostPercent(std::int64_t done, std::int64_t total) {
    // Only changes go out: a decode reports once per frame.
    const int percent = ProgressPercent(done, total);
    if (lastPercent_.exchange(percent) == percent) return;
    QMetaObject::invokeMethod(this, [this, percent] { RelayPercent(percent); }, Qt::QueuedConnection);
}

void SessionController::RelayPercent(int percent) {
    if (!running_) return;
    heldPercent_ = percent;
    if (progressShown_) emit Progress(percent);
}

}  // namespace vt::ui
