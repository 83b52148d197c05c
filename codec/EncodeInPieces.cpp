#include "codec/EncodeInPieces.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "base/ErrorText.h"
#include "codec/EncodePcmFile.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
}

namespace vt {

namespace {

// Input a piece's encoder sees before its first kept frame begins, and after its last kept
// frame ends: the first frames of an encoder see the silence before its input through the
// filter bank and the transform's overlap, the last ones the encoder's look-ahead. Two frames
// of the higher rates; the lower rates have half-length frames, so twice as many.
constexpr std::int64_t kMarginSamples = 2304;
// Longer than the margins above, so a piece is mostly kept.
constexpr std::int64_t kMinPieceFrames = 16;
// Pieces each worker may finish ahead of the muxer: bounds the packets held in memory.
constexpr std::int64_t kPiecesAheadPerWorker = 2;
constexpr int kPacketsPerReport = 20;

// Frame g of the file decodes to input frames [g * frameSize - delay, (g + 1) * frameSize -
// delay). Piece k keeps frames [k * pieceFrames, (k + 1) * pieceFrames), the last one every
// frame to the end. Every encoder starts on a frame boundary, so its frames fall on that grid.
struct PiecePlan {
    std::int64_t frameSize = 0;
    std::int64_t delay = 0;
    std::int64_t pieceFrames = 0;
    std::int64_t inputFrames = 0;
    std::int64_t count = 0;
    std::int64_t primeFrames = 0;  // encoded and dropped before a piece's first kept frame
    std::int64_t tailFrames = 0;   // encoded and dropped after its last kept frame

    std::int64_t FirstKept(std::int64_t k) const { return k * pieceFrames; }
    std::int64_t EndKept(std::int64_t k) const {
        return k + 1 < count ? (k + 1) * pieceFrames : std::numeric_limits<std::int64_t>::max();
    }
    PcmRange Input(std::int64_t k) const {
        PcmRange range;
        range.begin = std::max<std::int64_t>(0, FirstKept(k) - primeFrames) * frameSize;
        range.end = k + 1 < count ? std::min(inputFrames, (EndKept(k) + tailFrames) * frameSize) : inputFrames;
        return range;
    }
};

PiecePlan MakePlan(const EncodeJob& job, const AVCodecContext* encoder, std::int64_t inputBytes) {
    PiecePlan plan;
    plan.frameSize = encoder->frame_size;
    plan.delay = encoder->initial_padding;
    // Frame g's input begins `delay` before g * frameSize.
    plan.primeFrames = (plan.delay + kMarginSamples + plan.frameSize - 1) / plan.frameSize;
    plan.tailFrames = (kMarginSamples + plan.frameSize - 1) / plan.frameSize;
    const double wanted = job.pieceSeconds * encoder->sample_rate / static_cast<double>(plan.frameSize);
    plan.pieceFrames = std::isfinite(wanted) && wanted < 1e12
                           ? std::max(kMinPieceFrames, static_cast<std::int64_t>(wanted))
                           : kMinPieceFrames;
    const std::int64_t bytesPerFrame = std::int64_t{job.input.channels} * job.input.bitsPerSample / 8;
    plan.inputFrames = bytesPerFrame > 0 ? inputBytes / bytesPerFrame : 0;
    const std::int64_t pieceSamples = plan.pieceFrames * plan.frameSize;
    plan.count = std::max<std::int64_t>(1, (plan.inputFrames + pieceSamples - 1) / pieceSamples);
    return plan;
}

// A fresh encoder with the settings of `model`; without the bit reservoir when asked, so its
// frames never take bits from the frames before them.
AvCodecContextPtr OpenPieceEncoder(const AVCodecContext& model, bool bitReservoir, Status& status) {
    AvCodecContextPtr encoder(avcodec_alloc_context3(model.codec));
    if (!encoder) {
        status = Status::Fail(ErrorKind::OutOfMemory, "out of memory encoding");
        return nullptr;
    }
    encoder->codec_type = model.codec_type;
    encoder->bit_rate = model.bit_rate;
    encoder->sample_rate = model.sample_rate;
    encoder->time_base = model.time_base;
    encoder->sample_fmt = model.sample_fmt;
    encoder->flags = model.flags;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "reservoir", bitReservoir ? "1" : "0", 0);
    int r = av_channel_layout_copy(&encoder->ch_layout, &model.ch_layout);
    if (r >= 0) r = avcodec_open2(encoder.get(), model.codec, &options);
    av_dict_free(&options);
    if (r < 0) {
        status = Status::Fail(ErrorKind::EncodeFailed, "cannot open an encoder for a piece: " + AvErrorText(r));
        return nullptr;
    }
    return encoder;
}

struct EncodedPiece {
    bool done = false;
    Status status;
    std::vector<AvPacketPtr> packets;
};

// The pieces, the workers that encode them in turn and the hand-over to the muxer.
class PieceQueue {
public:
    PieceQueue(const EncodeJob& job, const AVCodecContext& model, const PiecePlan& plan, std::stop_token stop,
               std::int64_t ahead)
        : job_(job), model_(model), plan_(plan), stop_(std::move(stop)), ahead_(ahead),
          pieces_(static_cast<std::size_t>(plan.count)) {}

    // A worker's loop: takes the next piece while the muxer is not too far behind.
    void Work();
    // Waits for piece k and takes its packets; fails when it failed or the work stopped.
    Status Take(std::int64_t k, std::vector<AvPacketPtr>& packets);
    // Stops every worker after its current piece, which then stops at its next read.
    void Stop();

private:
    Status Encode(std::int64_t k, std::vector<AvPacketPtr>& packets);

    const EncodeJob& job_;
    const AVCodecContext& model_;
    const PiecePlan& plan_;
    std::stop_token stop_;
    const std::int64_t ahead_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::atomic<bool> stopped_{false};
    std::int64_t next_ = 0;   // the next piece a worker takes
    std::int64_t taken_ = 0;  // pieces the muxer has taken
    Status firstFailure_;     // the failure that stopped the work, not a cancel it caused
    std::vector<EncodedPiece> pieces_;
};

void PieceQueue::Work() {
    for (;;) {
        std::int64_t k = 0;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stopped_.load() || next_ >= plan_.count || next_ < taken_ + ahead_; });
            if (stopped_.load() || next_ >= plan_.count) return;
            k = next_++;
        }
        EncodedPiece piece;
        try {
            piece.status = Encode(k, piece.packets);
        } catch (const std::exception& e) {
            piece.packets.clear();
            piece.status = FailedByException(ErrorKind::EncodeFailed, "cannot encode a piece", e);
        }
        {
            std::lock_guard lock(mutex_);
            if (!piece.status) {
                if (firstFailure_ && piece.status.kind() != ErrorKind::Cancelled) firstFailure_ = piece.status;
                stopped_.store(true);
            }
            piece.done = true;
            pieces_[static_cast<std::size_t>(k)] = std::move(piece);
        }
        changed_.notify_all();
    }
}

Status PieceQueue::Take(std::int64_t k, std::vector<AvPacketPtr>& packets) {
    std::unique_lock lock(mutex_);
    EncodedPiece& piece = pieces_[static_cast<std::size_t>(k)];
    changed_.wait(lock, [&] { return piece.done || (stopped_.load() && k >= next_); });
    Status status = piece.done ? piece.status : Status::Fail(ErrorKind::Cancelled, "the export was stopped");
    if (!status) return firstFailure_ ? status : firstFailure_;
    packets = std::move(piece.packets);
    taken_ = k + 1;
    lock.unlock();
    changed_.notify_all();
    return Status::Ok();
}

void PieceQueue::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_.store(true);
    }
    changed_.notify_all();
}

Status PieceQueue::Encode(std::int64_t k, std::vector<AvPacketPtr>& packets) {
    Status status;
    // The first piece has no join before it and keeps the reservoir.
    AvCodecContextPtr encoder = OpenPieceEncoder(model_, k == 0, status);
    if (!encoder) return status;
    const PcmRange range = plan_.Input(k);
    const std::int64_t firstKept = plan_.FirstKept(k);
    const std::int64_t endKept = plan_.EndKept(k);
    const PacketSink keep = [&](AVPacket& packet) {
        // The encoder counts from its first input frame; the file from the first of the input.
        const std::int64_t start = packet.pts + range.begin + plan_.delay;
        if (packet.pts == AV_NOPTS_VALUE || start < 0 || start % plan_.frameSize != 0) {
            return Status::Fail(ErrorKind::EncodeFailed, "the encoder's frames do not fall on whole frames");
        }
        const std::int64_t frame = start / plan_.frameSize;
        if (frame < firstKept || frame >= endKept) return Status::Ok();
        AvPacketPtr kept(av_packet_alloc());
        if (!kept) return Status::Fail(ErrorKind::OutOfMemory, "out of memory encoding");
        av_packet_move_ref(kept.get(), &packet);
        kept->pts = kept->dts = start - plan_.delay;
        packets.push_back(std::move(kept));
        return Status::Ok();
    };
    std::int64_t inputBytes = 0;
    return EncodePcmRange(
        job_, range, encoder.get(), [this] { return !stop_.stop_requested() && !stopped_.load(); }, keep, nullptr,
        inputBytes);
}

// Joins the workers however the muxer's loop ends.
class WorkerThreads {
public:
    explicit WorkerThreads(PieceQueue& queue) : queue_(queue) {}
    ~WorkerThreads() {
        queue_.Stop();
        for (auto& thread : threads_) thread.join();
    }
    // Starts up to `count` workers; false when not one could be started.
    bool Start(int count) {
        try {
            for (int i = 0; i < count; ++i) threads_.emplace_back([this] { queue_.Work(); });
        } catch (const std::system_error&) {
        }
        return !threads_.empty();
    }

private:
    PieceQueue& queue_;
    std::vector<std::thread> threads_;
};

}  // namespace

int ExportWorkers(const EncodeJob& job) {
    if (job.workers > 0) return job.workers;
    // Benchmarks compare the two ways through this.
    if (const char* forced = std::getenv("VELLUMTONE_EXPORT_THREADS")) {
        const int n = std::atoi(forced);
        if (n > 0) return n;
    }
    return std::max(2, static_cast<int>(std::thread::hardware_concurrency()));
}

bool CanEncodeInPieces(const EncodeJob& job, const AVCodecContext* encoder, std::int64_t inputBytes) {
    if (encoder->codec_id != AV_CODEC_ID_MP3 || encoder->sample_rate != job.input.sampleRate ||
        encoder->frame_size <= 0 || encoder->initial_padding < 0 || ExportWorkers(job) < 2) {
        return false;
    }
    return MakePlan(job, encoder, inputBytes).count > 1;
}

Status EncodePcmFileInPieces(const EncodeJob& job, AVFormatContext* output, AVStream* stream,
                             const AVCodecContext* encoder, const JobControl& control,
                             std::int64_t& inputBytes) {
    std::error_code error;
    const auto size = std::filesystem::file_size(job.pcmPath, error);
    if (error) return Status::Fail(ErrorKind::OpenFailed, CannotMessage("open", job.pcmPath, error.message()));
    inputBytes = static_cast<std::int64_t>(size);
    const PiecePlan plan = MakePlan(job, encoder, inputBytes);
    const int workers = ExportWorkers(job);
    PieceQueue queue(job, *encoder, plan, control.stop, kPiecesAheadPerWorker * workers);
    WorkerThreads threads(queue);
    if (!threads.Start(workers)) return Status::Fail(ErrorKind::EncodeFailed, "cannot start the encoding threads");

    const std::int64_t bytesPerFrame = std::int64_t{job.input.channels} * job.input.bitsPerSample / 8;
    std::int64_t packetsWritten = 0;
    for (std::int64_t k = 0; k < plan.count; ++k) {
        std::vector<AvPacketPtr> packets;
        if (Status s = queue.Take(k, packets); !s) return s;
        for (AvPacketPtr& packet : packets) {
            if (control.stopRequested()) return Status::Fail(ErrorKind::Cancelled, "the export was stopped");
            const std::int64_t inputDone = packet->pts + packet->duration;
            if (Status s = WriteEncodedPacket(output, stream, encoder, *packet); !s) return s;
            packet.reset();
            if (control.progress && ++packetsWritten % kPacketsPerReport == 0) {
                // Only the report made once the file is in place reaches the size.
                const std::int64_t done = std::clamp<std::int64_t>(inputDone, 0, plan.inputFrames) * bytesPerFrame;
                control.progress->OnProgressEx(job.sourcePath, std::min(done, std::max<std::int64_t>(0, inputBytes - 1)),
                                       inputBytes);
            }
        }
    }
    return Status::Ok();
}

}  // namespace vt
