/*
 * Takes the session on the calling thread, decodes on the runner's thread, then moves the lease
 * into the outcome handed to the callback.
 */
#include "engine/ImportWorker.h"

#include <memory>

#include "engine/AudioManage.h"

namespace vt {

Status StartImport(JobRunner& runner, AudioManage& session, std::filesystem::path source, IProgressHandler* progress,
                   ImportDoneCallback done) {
    ActivityLease lease = session.TakeActivity(Activity::Importing);
    if (!lease) return lease.status();
    // std::function needs a copyable callable, so the job holds its lease through a shared
    // pointer.
    runner.Start([&session, source = std::move(source), progress, lease = std::make_shared<ActivityLease>(std::move(lease)),
                  done = std::move(done)](std::stop_token stop) {
        ImportOutcome outcome;
        outcome.status = session.ImportFile(*lease, source, outcome.info, JobControl{std::move(stop), progress});
        outcome.lease = std::move(*lease);
        if (done) done(std::move(outcome));
    });
    return Status::Ok();
}

}  // namespace vt
