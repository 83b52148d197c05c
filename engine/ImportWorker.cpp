#include "engine/ImportWorker.h"

#include "engine/AudioManage.h"

namespace vt {

void ImportWorker::Start(AudioManage& session, std::filesystem::path source, JobControl control, DoneCallback done) {
    Join();
    thread_ = std::thread([&session, source = std::move(source), control = std::move(control), done = std::move(done)] {
        ImportOutcome outcome;
        outcome.status = session.ImportFile(source, outcome.info, control);
        if (done) done(std::move(outcome));
    });
}

}  // namespace vt
