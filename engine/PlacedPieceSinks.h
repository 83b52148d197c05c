#pragma once
// The pieces of a decode in pieces written straight into their places in one version file:
// each piece writes its samples at its own offset of the writer's unfinished file (so the
// pieces' threads share the file without a lock and nothing is copied afterwards) and keeps
// the summary of its own blocks; the summaries are joined when every piece is in, and the file
// gets its name once, as a file written in one run does.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "codec/PcmSink.h"

namespace vt {

class PcmFileWriter;

class PlacedPieceSinks : public IPieceSinks {
public:
    // `writer` is open for a file of `channels` channels and stays untouched otherwise.
    PlacedPieceSinks(PcmFileWriter& writer, int channels);
    ~PlacedPieceSinks() override;

    IPcmSink* OpenPiece(int piece, std::int64_t firstFrame) override;
    bool Restart() override;
    Status Commit(std::int64_t frames) override;

private:
    class PieceSink;

    PcmFileWriter& writer_;
    int channels_;
    std::mutex mutex_;  // guards sinks_; each sink is then used by its piece's thread alone
    std::vector<std::unique_ptr<PieceSink>> sinks_;
};

}  // namespace vt
