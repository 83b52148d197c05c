#include "codec/Decoder.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "base/ErrorText.h"
#include "codec/FfmpegPtr.h"
#include "codec/MediaInput.h"
#include "codec/S16Converter.h"

extern "C" {
#include <libavutil/intreadwrite.h>
}

namespace vt {

namespace {

constexpr int kMostWorkers = 4;

// The progress of one decode, in one piece or several, as one rising count. Pieces report
// from their own threads; one lock keeps the reports in order.
class DecodeProgress {
public:
    DecodeProgress(const MediaInput& media, const std::string& inputName, IProgressHandler* handler)
        : inputName_(inputName), handler_(handler), channels_(media.channels()) {
        // The expected output size; when the container does not know its duration, the bytes
        // of the input read stand in.
        const double seconds = media.durationSeconds();
        byDuration_ = seconds > 0;
        total_ = byDuration_ ? static_cast<std::int64_t>(seconds * kWorkingBytesPerSample * media.sampleRate() *
                                                         media.channels())
                             : media.fileSize();
    }

    void Add(std::int64_t frames, const MediaInput& reader) {
        if (!handler_) return;
        std::lock_guard lock(mutex_);
        done_ = byDuration_ ? done_ + frames * channels_ * kWorkingBytesPerSample : std::max(done_, reader.bytesRead());
        // Only the final report reaches the total, so the progress dialog closes at the end.
        handler_->OnProgress(inputName_, std::min(done_, total_ > 0 ? total_ - 1 : 0), total_);
    }

    void Finish() {
        if (handler_) handler_->OnProgress(inputName_, total_, total_);
    }

private:
    const std::string& inputName_;
    IProgressHandler* handler_;
    int channels_;
    bool byDuration_ = false;
    std::int64_t total_ = 0;
    std::mutex mutex_;
    std::int64_t done_ = 0;
};

struct PieceOutcome {
    Status status;
    std::int64_t firstFrame = 0;  // the piece's place, as counted from the packets before it
    std::int64_t frames = 0;      // frames written
};

// Gives the sink of a piece once its place is known.
using OpenSink = std::function<IPcmSink*(std::int64_t firstFrame)>;

// Decodes one piece of the stream (the whole stream in a plan of one piece) from its own
// reader: the packets before the piece are only counted, the last of them decoded with their
// output dropped, then the piece's own packets are decoded into its sink.
class PieceRun {
public:
    PieceRun(MediaInput& media, const std::string& inputName, DecodeProgress& progress,
             const std::atomic<bool>* othersFailed)
        : media_(media), inputName_(inputName), progress_(progress), othersFailed_(othersFailed),
          channels_(media.channels()), rate_(media.sampleRate()) {}

    PieceOutcome Run(const PiecePlan& plan, int piece, std::int64_t frameLimit, const OpenSink& open,
                     const JobControl& control);

private:
    bool Stopped(const JobControl& control) const {
        return control.stopRequested() || (othersFailed_ && othersFailed_->load());
    }
    // Counts a packet before the piece towards the piece's place and keeps it for the pre-roll.
    void Skip(int preroll);
    // Opens the sink and decodes the pre-roll; false when there is no sink.
    bool Start(const OpenSink& open);
    // Sends a packet (null at the input's end) and takes every frame the decoder has ready.
    void Decode(const AVPacket* packet, bool keep);
    // Converts one frame and appends it to the sink.
    void Convert(const AVFrame& frame);
    bool Failed() const { return convertFailed_ || sinkFailed_; }
    PieceOutcome Finish(bool cancelled);

    MediaInput& media_;
    const std::string& inputName_;
    DecodeProgress& progress_;
    const std::atomic<bool>* othersFailed_;
    // The layout of the opened stream; the decoder's own changes with a frame that differs.
    const int channels_;
    const int rate_;

    AvPacketPtr packet_;
    AvFramePtr frame_;
    std::deque<AvPacketPtr> preroll_;
    S16Converter converter_;
    IPcmSink* sink_ = nullptr;
    std::int64_t skippedTicks_ = 0;    // duration of the packets before the piece, in the stream's time base
    std::int64_t skippedTrimmed_ = 0;  // frames the decoder drops of them (skip side data)
    PieceOutcome outcome_;
    bool convertFailed_ = false;
    bool sinkFailed_ = false;
    int sinkErrno_ = 0;
};

PieceOutcome PieceRun::Run(const PiecePlan& plan, int piece, std::int64_t frameLimit, const OpenSink& open,
                           const JobControl& control) {
    packet_.reset(av_packet_alloc());
    frame_.reset(av_frame_alloc());
    if (!packet_ || !frame_) {
        outcome_.status = Status::Fail(ErrorKind::OutOfMemory, CannotMessage("decode", inputName_, "out of memory"));
        return outcome_;
    }
    PieceTracker tracker(plan);
    bool ended = false;  // the input (or the frame limit) ended inside this piece
    for (;;) {
        if (Stopped(control)) return Finish(true);
        // A read error ends the input like its end does: what decoded so far is kept.
        if (av_read_frame(media_.format(), packet_.get()) < 0) {
            ended = true;
            break;
        }
        if (packet_->stream_index != media_.streamIndex()) {
            av_packet_unref(packet_.get());
            continue;
        }
        const int at = tracker.Next(packet_->pos);
        if (at > piece) break;  // the next piece's first packet
        if (at < piece) {
            Skip(plan.preroll);
            continue;
        }
        if (!sink_ && !Start(open)) break;
        Decode(packet_.get(), true);
        av_packet_unref(packet_.get());
        if (Failed()) break;
        if (frameLimit > 0 && outcome_.frames >= frameLimit) {
            ended = true;
            break;
        }
    }
    av_packet_unref(packet_.get());
    // The decoder holds frames back until it is told the input ended.
    if (ended && sink_ && !Failed()) Decode(nullptr, true);
    return Finish(false);
}

void PieceRun::Skip(int preroll) {
    skippedTicks_ += std::max<std::int64_t>(packet_->duration, 0);
    std::size_t size = 0;
    if (const std::uint8_t* skip = av_packet_get_side_data(packet_.get(), AV_PKT_DATA_SKIP_SAMPLES, &size);
        skip && size >= 8) {
        skippedTrimmed_ += static_cast<std::int64_t>(AV_RL32(skip)) + static_cast<std::int64_t>(AV_RL32(skip + 4));
    }
    if (preroll <= 0) {
        av_packet_unref(packet_.get());
        return;
    }
    AvPacketPtr next;
    if (static_cast<int>(preroll_.size()) >= preroll) {
        next = std::move(preroll_.front());
        preroll_.pop_front();
        av_packet_unref(next.get());
    } else {
        next.reset(av_packet_alloc());
    }
    preroll_.push_back(std::move(packet_));
    packet_ = std::move(next);
    if (!packet_) throw std::bad_alloc();
}

bool PieceRun::Start(const OpenSink& open) {
    const AVRational timeBase = media_.format()->streams[media_.streamIndex()]->time_base;
    const std::int64_t skipped = av_rescale_q(skippedTicks_, timeBase, AVRational{1, rate_});
    outcome_.firstFrame = std::max<std::int64_t>(skipped - skippedTrimmed_, 0);
    sink_ = open(outcome_.firstFrame);
    if (!sink_) {
        sinkFailed_ = true;
        sinkErrno_ = errno;
        return false;
    }
    for (const AvPacketPtr& early : preroll_) Decode(early.get(), false);
    preroll_.clear();
    return true;
}

void PieceRun::Decode(const AVPacket* packet, bool keep) {
    // A packet the decoder rejects yields no frame; decoding goes on.
    if (avcodec_send_packet(media_.decoder(), packet) < 0) return;
    while (avcodec_receive_frame(media_.decoder(), frame_.get()) >= 0) {
        // Frames whose layout or rate changed mid-stream cannot join the working audio.
        if (keep && frame_->ch_layout.nb_channels == channels_ && frame_->sample_rate == rate_ &&
            frame_->nb_samples > 0 && !Failed()) {
            Convert(*frame_);
        }
        av_frame_unref(frame_.get());
    }
}

void PieceRun::Convert(const AVFrame& frame) {
    const std::int16_t* samples = converter_.Convert(frame, channels_);
    if (!samples) {
        convertFailed_ = true;
        return;
    }
    if (!sink_->Append(samples, static_cast<std::size_t>(frame.nb_samples) * channels_)) {
        sinkFailed_ = true;
        sinkErrno_ = errno;  // the failed write's reason (a full disk, a file size limit)
        return;
    }
    outcome_.frames += frame.nb_samples;
    progress_.Add(frame.nb_samples, media_);
}

PieceOutcome PieceRun::Finish(bool cancelled) {
    if (cancelled) {
        outcome_.status = Status::Fail(ErrorKind::Cancelled, "decoding " + inputName_ + " was stopped");
    } else if (convertFailed_) {
        outcome_.status = Status::Fail(ErrorKind::NotDecodable, "cannot convert the audio of " + inputName_);
    } else if (sinkFailed_) {
        std::string message = "cannot write the decoded audio of " + inputName_;
        if (sinkErrno_ != 0) message.append(": ").append(ErrnoText(sinkErrno_));
        outcome_.status = Status::Fail(ErrorKind::WriteFailed, std::move(message));
    } else if (sink_ && outcome_.frames > 0) {
        outcome_.status = sink_->Commit();
    }
    return outcome_;
}

// The outcome of a whole decode from the frames it wrote: no audio is a failure; otherwise
// `commit` makes the output lasting.
DecodeResult Conclude(DecodeResult result, Status status, const std::string& inputName,
                      const std::function<Status()>& commit, DecodeProgress& progress) {
    if (status && result.frames == 0) status = Status::Fail(ErrorKind::NoAudio, inputName + " contains no audio");
    if (status) status = commit();
    result.status = std::move(status);
    if (!result.status) {
        result.frames = 0;
        return result;
    }
    result.completed = true;
    progress.Finish();
    return result;
}

// A whole decode into one sink: its one piece's commit is the sink's commit.
class WholeSink : public IPieceSinks {
public:
    explicit WholeSink(IPcmSink& sink) : sink_(sink) {}
    IPcmSink* OpenPiece(int, std::int64_t) override { return &sink_; }
    bool Restart() override { return false; }  // one piece always joins
    Status Commit(std::int64_t) override { return Status::Ok(); }

private:
    IPcmSink& sink_;
};

DecodeResult EmptyResult(const MediaInput& media) {
    DecodeResult result;
    result.sampleRate = media.sampleRate();
    result.channels = media.channels();
    result.bitsPerSample = 16;
    return result;
}

// Cores this process may run on (a CPU set given by taskset or a container counts, unlike
// std::thread::hardware_concurrency).
int UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace

int DecodeWorkers(const DecodeOptions& options) {
    if (options.workers > 0) return options.workers;
    if (const char* forced = std::getenv("VELLUMTONE_IMPORT_THREADS")) {
        const int n = std::atoi(forced);
        if (n > 0) return std::min(n, kMostWorkers);
    }
    return std::min(UsableCores(), kMostWorkers);
}

Decoder::Decoder(DecodeOptions options) : options_(std::move(options)) {}

Decoder::~Decoder() = default;

Status Decoder::Open(const std::filesystem::path& input) {
    input_ = input;
    media_ = std::make_unique<MediaInput>();
    Status opened = media_->Open(input);
    if (!opened) media_.reset();
    return opened;
}

PcmFormat Decoder::format() const {
    return media_ ? PcmFormat{media_->sampleRate(), media_->channels()} : PcmFormat{};
}

SourceFacts Decoder::sourceFacts() const {
    return media_ ? ReadSourceFacts(*media_) : SourceFacts{};
}

DecodeResult Decoder::DecodeInto(IPcmSink& sink, const JobControl& control) {
    WholeSink whole(sink);
    return Decode(whole, control, false);
}

DecodeResult Decoder::DecodeInPieces(IPieceSinks& sinks, const JobControl& control) {
    return Decode(sinks, control, true);
}

DecodeResult Decoder::Decode(IPieceSinks& sinks, const JobControl& control, bool mayDivide) {
    const std::string inputName = input_.string();
    if (!media_) {
        DecodeResult notOpen;
        notOpen.status = Status::Fail(ErrorKind::InvalidArgument, "no input is open to decode");
        return notOpen;
    }
    // The input is read once; a second decode must open it again.
    const std::unique_ptr<MediaInput> media = std::move(media_);
    DecodeProgress progress(*media, inputName, control.progress);
    DecodeResult result = EmptyResult(*media);  // before the decoder sees a frame that differs
    const PiecePlan plan = !mayDivide || options_.frameLimit > 0 ? PiecePlan{}
                                                                 : PlanPieces(*media, DecodeWorkers(options_),
                                                                              options_.piecesFromSeconds,
                                                                              options_.pieceStarts);
    const int pieces = plan.pieces();
    std::vector<PieceOutcome> outcomes(static_cast<std::size_t>(pieces));
    std::atomic<bool> failed{false};
    // Every piece, the first included, ends under one exception boundary and stops the others
    // when it fails.
    auto runPiece = [&](int k, MediaInput* reader) {
        PieceOutcome& outcome = outcomes[static_cast<std::size_t>(k)];
        try {
            MediaInput again;
            if (!reader) {
                outcome.status = again.OpenAgain(*media);
                reader = &again;
            }
            if (outcome.status) {
                outcome = PieceRun(*reader, inputName, progress, &failed)
                              .Run(plan, k, options_.frameLimit,
                                   [&sinks, k](std::int64_t first) { return sinks.OpenPiece(k, first); }, control);
            }
        } catch (const std::exception& e) {
            outcome.status = FailedByException(ErrorKind::NotDecodable, CannotMessage("decode", inputName, ""), e);
        }
        if (!outcome.status) failed.store(true);
    };
    {
        std::vector<std::jthread> workers;  // joined before the outcomes they write go
        for (int k = 1; k < pieces && !failed.load(); ++k) {
            try {
                workers.emplace_back(runPiece, k, nullptr);
            } catch (const std::exception& e) {
                outcomes[static_cast<std::size_t>(k)].status =
                    FailedByException(ErrorKind::NotDecodable, CannotMessage("decode", inputName, ""), e);
                failed.store(true);
            }
        }
        runPiece(0, media.get());
    }
    // A file written or cut short meanwhile decodes short or garbled: that is the cause of any
    // failure, and no success.
    if (Status unchanged = media->CheckUnchanged(); !unchanged) {
        return Conclude(std::move(result), std::move(unchanged), inputName, {}, progress);
    }

    result.pieces = pieces;
    // A piece stopped by another's failure says Cancelled; the failure itself is the cause.
    for (PieceOutcome& outcome : outcomes) {
        if (!outcome.status && outcome.status.kind() != ErrorKind::Cancelled) {
            return Conclude(std::move(result), std::move(outcome.status), inputName, {}, progress);
        }
    }
    std::int64_t joined = 0;
    bool exact = true;
    for (PieceOutcome& outcome : outcomes) {
        if (!outcome.status) return Conclude(std::move(result), std::move(outcome.status), inputName, {}, progress);
        // An empty piece has no place of its own to check.
        exact = exact && (outcome.frames == 0 || outcome.firstFrame == joined);
        joined += outcome.frames;
    }
    if (!exact) {
        // The pieces would leave a gap or overlap: the one-piece decode is the output.
        result.pieces = 1;
        MediaInput again;
        Status status = sinks.Restart() ? again.OpenAgain(*media)
                                        : Status::Fail(ErrorKind::WriteFailed,
                                                       "cannot write the decoded audio of " + inputName);
        if (!status) return Conclude(std::move(result), std::move(status), inputName, {}, progress);
        PieceOutcome whole = PieceRun(again, inputName, progress, nullptr)
                                 .Run(PiecePlan{}, 0, 0, [&sinks](std::int64_t) { return sinks.OpenPiece(0, 0); },
                                      control);
        joined = whole.frames;
        if (!whole.status) return Conclude(std::move(result), std::move(whole.status), inputName, {}, progress);
    }
    result.frames = joined;
    return Conclude(std::move(result), media->CheckUnchanged(), inputName,
                    [&sinks, joined] { return sinks.Commit(joined); }, progress);
}

}  // namespace vt
