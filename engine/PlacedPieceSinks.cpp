#include "engine/PlacedPieceSinks.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/ErrorText.h"
#include "base/FileHelpers.h"
#include "engine/PcmFileWriter.h"
#include "engine/PeakSummary.h"

namespace vt {

// One piece's run of samples: gathered into whole blocks, each written at its place.
class PlacedPieceSinks::PieceSink : public IPcmSink {
public:
    PieceSink(int fd, std::int64_t firstSample, int channels)
        : fd_(fd), next_(firstSample), peaks_(channels),
          origin_(firstSample - firstSample % peaks_.blockSamples()), end_(firstSample) {
        block_.reserve(kWorkBufferSamples);
    }

    bool Append(const std::int16_t* samples, std::size_t count) override {
        if (failed_) return false;
        // The summary covers the piece's own blocks only; it is placed when the pieces join.
        peaks_.Add(end_ - origin_, samples, count);
        end_ += static_cast<std::int64_t>(count);
        return GatherBlocks(block_, samples, count, [this] { return Flush(); });
    }

    Status Commit() override {
        if (!block_.empty()) Flush();
        if (failed_) {
            return Status::Fail(ErrorKind::WriteFailed,
                                std::string("cannot write the decoded audio: ") + ErrnoText(writeErrno_).data());
        }
        return Status::Ok();
    }

    // The pairs of the piece's blocks, the first of which is block firstBlock() of the file;
    // those of a block it shares with another piece hold only its own samples.
    PeakLevel TakePeaks() { return peaks_.TakeBlocks(end_ - origin_); }
    std::int64_t firstBlock() const { return origin_ / peaks_.blockSamples(); }

private:
    bool Flush() {
        const std::size_t bytes = block_.size() * sizeof(std::int16_t);
        failed_ = !WriteFullyAt(fd_, block_.data(), bytes, next_ * static_cast<std::int64_t>(sizeof(std::int16_t)));
        if (failed_) writeErrno_ = errno != 0 ? errno : EIO;
        next_ += static_cast<std::int64_t>(block_.size());
        block_.clear();
        return !failed_;
    }

    int fd_;
    std::int64_t next_;  // the sample the block's first one lands on
    std::vector<std::int16_t> block_;
    PeakSummaryBuilder peaks_;
    std::int64_t origin_;  // the start of the block the piece starts in
    std::int64_t end_;     // the sample after the last one appended
    bool failed_ = false;
    int writeErrno_ = 0;  // why the write failed
};

PlacedPieceSinks::PlacedPieceSinks(PcmFileWriter& writer, int channels) : writer_(writer), channels_(channels) {}

PlacedPieceSinks::~PlacedPieceSinks() = default;

IPcmSink* PlacedPieceSinks::OpenPiece(int piece, std::int64_t firstFrame) {
    if (piece < 0 || firstFrame < 0) return nullptr;
    std::lock_guard lock(mutex_);
    if (sinks_.size() <= static_cast<std::size_t>(piece)) sinks_.resize(static_cast<std::size_t>(piece) + 1);
    auto& sink = sinks_[static_cast<std::size_t>(piece)];
    sink = std::make_unique<PieceSink>(writer_.fd(), firstFrame * channels_, channels_);
    return sink.get();
}

bool PlacedPieceSinks::Restart() {
    std::lock_guard lock(mutex_);
    sinks_.clear();
    return ::ftruncate(writer_.fd(), 0) == 0;
}

Status PlacedPieceSinks::Commit(std::int64_t frames) {
    std::lock_guard lock(mutex_);
    writer_.AdoptPlaced(frames * channels_);
    for (auto& sink : sinks_) {
        if (sink) writer_.AdoptPlacedPeaks(sink->firstBlock(), sink->TakePeaks());
        sink.reset();
    }
    return writer_.Commit();
}

}  // namespace vt
