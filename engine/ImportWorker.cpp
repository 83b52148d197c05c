#include "engine/ImportWorker.h"

#include "engine/AudioManage.h"

namespace vt {

void ImportWorker::Start(AudioManage& session, std::filesystem::path source, DoneCallback done) {
    Join();
    thread_ = std::thread([&session, source = std::move(source), done = std::move(done)] {
        ImportOutcome outcome;
        outcome.status = session.ImportFile(source, outcome.info);
        if (done) done(std::move(outcome));
    });
}

}  // namespace vt
