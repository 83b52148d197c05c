/*
 * Streams a range of raw PCM through a sample converter, a FIFO and an encoder, handing each
 * finished packet to a sink. Run drives it: Prepare must succeed first, since the read size
 * depends on the encoder's frame size, then each block read goes through Convert, EncodeQueued,
 * Send and WritePackets. The FIFO is what joins the two sides, because converted blocks rarely
 * match the encoder's frame size. At the end the converter, the FIFO and the encoder are emptied
 * in that order, each one feeding the next. EncodePcmFile runs the same path over the whole file
 * with the muxer as its sink.
 */
#include "codec/EncodePcmFile.h"

#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "base/ErrorText.h"
#include "base/FileHelpers.h"
#include "base/RegularFile.h"
#include "base/UniqueFd.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libavutil/samplefmt.h>
}

namespace vt {

namespace {

// Encoder frames read from the input at a time; a larger read costs nothing in memory worth
// mentioning and saves system calls.
constexpr int kFramesPerRead = 16;
// The input read at a time never exceeds this, whatever the ratio of the input's rate to the
// encoder's makes of the frames above.
constexpr std::int64_t kMaxReadBytes = 2'097'152;
// Progress is reported once per this many written packets.
constexpr int kPacketsPerReport = 20;
// Samples handed at a time to an encoder that takes any count (PCM): large enough that the
// muxer's work per packet does not show.
constexpr int kAnyCountFrameSamples = 4096;

// All results are packed formats, which is why Convert passes a single input plane. 32-bit input
// is read as float, not as integers. Any other width gives NONE, which Prepare turns into
// InvalidArgument.
AVSampleFormat InputSampleFormat(int bitsPerSample) {
    switch (bitsPerSample) {
        case 8: return AV_SAMPLE_FMT_U8;
        case 16: return AV_SAMPLE_FMT_S16;
        case 32: return AV_SAMPLE_FMT_FLT;
        default: return AV_SAMPLE_FMT_NONE;
    }
}

// Holds the state of one encode so its steps can be small functions.
class PcmEncoder {
public:
    // The job and the sink are kept by reference and the encoder by plain pointer, so all three
    // must outlive this object, and it does not free the encoder.
    PcmEncoder(const EncodeJob& job, PcmRange range, AVCodecContext* encoder, const PacketSink& sink,
               IProgressHandler* progress)
        : job_(job), range_(range), encoder_(encoder), sink_(sink), progress_(progress) {}

    Status Run(const std::function<bool()>& keepGoing, std::int64_t& inputBytes);

private:
    Status Prepare(int fd);
    // Converts `frames` input frames (none: flushes the converter) into the queue and
    // encodes every whole encoder frame the queue then holds.
    Status Convert(const std::uint8_t* input, int frames);
    // `samples` must not exceed frameSize_, the size frame_ was allocated for, nor what the queue
    // holds.
    Status EncodeQueued(int samples);
    Status Send(const AVFrame* frame);
    Status WritePackets();

    const EncodeJob& job_;
    PcmRange range_;
    AVCodecContext* encoder_;
    const PacketSink& sink_;
    IProgressHandler* progress_;

    SwrContextPtr converter_;
    AvAudioFifoPtr queue_;
    AvFramePtr frame_;
    AvPacketPtr packet_;
    // Conversion scratch space, reused between calls; it grows when a block needs more and never
    // shrinks.
    std::vector<std::vector<std::uint8_t>> planes_;
    std::vector<std::uint8_t*> planePointers_;
    int frameSize_ = 0;
    int bytesPerPlaneSample_ = 0;  // bytes one sample takes in one of planes_
    // Counts samples at the encoder's rate, so it is a valid timestamp only while the encoder's
    // time base is one over its sample rate.
    std::int64_t nextPts_ = 0;
    // The size in bytes of the whole file, even when range_ covers a part of it; bytesRead_ counts
    // only what this object has read.
    std::int64_t total_ = 0;
    std::int64_t bytesRead_ = 0;
    std::int64_t packetsWritten_ = 0;
};

Status PcmEncoder::Prepare(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return Status::Fail(ErrorKind::ReadFailed, CannotMessage("read", job_.pcmPath, ErrnoText()));
    }
    total_ = static_cast<std::int64_t>(st.st_size);

    const AVSampleFormat inputFormat = InputSampleFormat(job_.input.bitsPerSample);
    if (inputFormat == AV_SAMPLE_FMT_NONE) {
        return Status::Fail(ErrorKind::InvalidArgument,
                            std::to_string(job_.input.bitsPerSample) + "-bit samples cannot be encoded");
    }
    AVChannelLayout inputLayout{};
    av_channel_layout_default(&inputLayout, job_.input.channels);
    SwrContext* raw = nullptr;
    const int r = swr_alloc_set_opts2(&raw, &encoder_->ch_layout, encoder_->sample_fmt, encoder_->sample_rate,
                                      &inputLayout, inputFormat, job_.input.sampleRate, 0, nullptr);
    av_channel_layout_uninit(&inputLayout);
    // Ownership is taken before the result is checked, so the error return below also frees the
    // converter. The check on r comes first, so swr_init is not reached after a failed allocation.
    converter_.reset(raw);
    if (r < 0 || swr_init(converter_.get()) < 0) {
        return Status::Fail(ErrorKind::EncodeFailed, "cannot convert " + std::to_string(job_.input.channels) +
                                                         " channels at " + std::to_string(job_.input.sampleRate) +
                                                         " Hz for the encoder");
    }

    // Encoders that accept any number of samples, such as PCM, report a frame size of 0.
    frameSize_ = encoder_->frame_size > 0 ? encoder_->frame_size : kAnyCountFrameSamples;
    const int channels = encoder_->ch_layout.nb_channels;
    // The capacity is only a starting size, as the FIFO grows when more is written to it.
    queue_.reset(av_audio_fifo_alloc(encoder_->sample_fmt, channels, frameSize_ * 2));
    frame_.reset(av_frame_alloc());
    packet_.reset(av_packet_alloc());
    if (!queue_ || !frame_ || !packet_) return Status::Fail(ErrorKind::OutOfMemory, "out of memory encoding");
    // av_frame_get_buffer sizes the buffers from the sample count, format and layout, so these
    // must be set before it is called.
    frame_->nb_samples = frameSize_;
    frame_->format = encoder_->sample_fmt;
    frame_->sample_rate = encoder_->sample_rate;
    if (av_channel_layout_copy(&frame_->ch_layout, &encoder_->ch_layout) < 0 || av_frame_get_buffer(frame_.get(), 0) < 0) {
        return Status::Fail(ErrorKind::OutOfMemory, "out of memory encoding");
    }
    // One buffer per channel for a planar format, one for all channels for a packed one.
    const bool planar = av_sample_fmt_is_planar(encoder_->sample_fmt) != 0;
    planes_.resize(static_cast<std::size_t>(planar ? channels : 1));
    planePointers_.resize(planes_.size());
    // For 16-bit stereo, a packed format gives 2 * 2 = 4 bytes in its one buffer, a planar one 2
    // bytes in each of its two.
    bytesPerPlaneSample_ = av_get_bytes_per_sample(encoder_->sample_fmt) * (planar ? 1 : channels);
    return Status::Ok();
}

Status PcmEncoder::Run(const std::function<bool()>& keepGoing, std::int64_t& inputBytes) {
    UniqueFd in;
    if (Status s = OpenRegularFile(job_.pcmPath, in); !s) return s;
    if (Status s = Prepare(in.get()); !s) return s;
    inputBytes = total_;

    const int bytesPerFrame = job_.input.channels * job_.input.bitsPerSample / 8;
    // Enough input for about kFramesPerRead encoder frames, rescaled to the input's rate. With a
    // frame size of 1152, 44100 Hz input and a 48000 Hz encoder, 18432 * 44100 / 48000 rounds up
    // to 16935 input frames. The lower bound of 1 keeps the loop below moving.
    const std::int64_t framesPerRead =
        std::clamp<std::int64_t>(av_rescale_rnd(static_cast<std::int64_t>(frameSize_) * kFramesPerRead,
                                                job_.input.sampleRate, encoder_->sample_rate, AV_ROUND_UP),
                                 1, std::max<std::int64_t>(1, kMaxReadBytes / bytesPerFrame));
    std::vector<std::uint8_t> block(static_cast<std::size_t>(framesPerRead) * static_cast<std::size_t>(bytesPerFrame));

    // The range counts input frames, so it is scaled to a byte offset. Seeking past the end of the
    // file succeeds, and the first read then finds nothing.
    if (range_.begin > 0 && ::lseek(in.get(), range_.begin * bytesPerFrame, SEEK_SET) < 0) {
        return Status::Fail(ErrorKind::ReadFailed, CannotMessage("read", job_.pcmPath, ErrnoText()));
    }
    // With the default range this is the largest 64-bit value, and the loop ends at the end of the
    // file instead.
    std::int64_t framesLeft = range_.end - range_.begin;
    while (framesLeft > 0) {
        if (!keepGoing()) return Status::Fail(ErrorKind::Cancelled, "the export was stopped");
        const std::size_t want = static_cast<std::size_t>(std::min(framesPerRead, framesLeft)) * bytesPerFrame;
        const std::int64_t n = ReadFully(in.get(), block.data(), want);
        if (n < 0) return Status::Fail(ErrorKind::ReadFailed, CannotMessage("read", job_.pcmPath, ErrnoText()));
        // A partial frame at the end of the file is dropped.
        const auto frames = static_cast<int>(n / bytesPerFrame);
        if (frames == 0) break;
        framesLeft -= frames;
        bytesRead_ += n;
        if (Status s = Convert(block.data(), frames); !s) return s;
    }

    // What the converter still holds, then the short last frame, then the encoder's own tail.
    if (Status s = Convert(nullptr, 0); !s) return s;
    // Convert has already encoded every whole frame, so fewer than frameSize_ samples remain and
    // they fit frame_. This must follow the converter's flush: encoders with a fixed frame size
    // accept a short frame only as the last one.
    if (const int rest = av_audio_fifo_size(queue_.get()); rest > 0) {
        if (Status s = EncodeQueued(rest); !s) return s;
    }
    // A null frame switches the encoder to draining; it takes no more audio afterwards, so one
    // encoder serves one run.
    return Send(nullptr);
}

Status PcmEncoder::Convert(const std::uint8_t* input, int frames) {
    for (;;) {
        // An upper bound on the output of this call, counting samples the converter kept from
        // earlier input. That is what sizes the buffers when flushing with no new frames.
        const int capacity = swr_get_out_samples(converter_.get(), frames);
        if (capacity < 0) return Status::Fail(ErrorKind::EncodeFailed, "the sample converter failed");
        const auto bytes = static_cast<std::size_t>(capacity) * static_cast<std::size_t>(bytesPerPlaneSample_);
        for (std::size_t c = 0; c < planes_.size(); ++c) {
            if (planes_[c].size() < bytes) planes_[c].resize(bytes);
            // Fetched again on each pass because a resize may have moved the buffer.
            planePointers_[c] = planes_[c].data();
        }
        const std::uint8_t* inputPlanes[1] = {input};
        const int produced = swr_convert(converter_.get(), planePointers_.data(), capacity,
                                         input ? inputPlanes : nullptr, frames);
        if (produced < 0) return Status::Fail(ErrorKind::EncodeFailed, "the sample converter failed");
        if (produced > 0 &&
            av_audio_fifo_write(queue_.get(), reinterpret_cast<void**>(planePointers_.data()), produced) < produced) {
            return Status::Fail(ErrorKind::OutOfMemory, "out of memory encoding");
        }
        // Leftovers wait for the next block. With a frame size of 1152, 500 samples queued and
        // 2000 added make 2500: two frames are encoded and 196 samples stay.
        while (av_audio_fifo_size(queue_.get()) >= frameSize_) {
            if (Status s = EncodeQueued(frameSize_); !s) return s;
        }
        // Flushing may take more than one call; input is consumed by one.
        if (input || produced == 0) return Status::Ok();
    }
}

Status PcmEncoder::EncodeQueued(int samples) {
    // The encoder may still hold a reference to the buffers of the previous frame; this gives
    // frame_ its own buffers in that case, so the read below cannot overwrite audio in use.
    if (av_frame_make_writable(frame_.get()) < 0) return Status::Fail(ErrorKind::OutOfMemory, "out of memory encoding");
    frame_->nb_samples = samples;
    if (av_audio_fifo_read(queue_.get(), reinterpret_cast<void**>(frame_->data), samples) < samples) {
        return Status::Fail(ErrorKind::EncodeFailed, "the sample queue failed");
    }
    frame_->pts = nextPts_;
    nextPts_ += samples;
    return Send(frame_.get());
}

// Every send is followed by taking all ready packets, so the encoder has room for the next frame
// and EAGAIN is not expected here.
Status PcmEncoder::Send(const AVFrame* frame) {
    const int r = avcodec_send_frame(encoder_, frame);
    if (r < 0) return Status::Fail(ErrorKind::EncodeFailed, "the encoder refused the audio: " + AvErrorText(r));
    return WritePackets();
}

Status PcmEncoder::WritePackets() {
    for (;;) {
        int r = avcodec_receive_packet(encoder_, packet_.get());
        // EAGAIN means the encoder wants more audio, EOF that it is fully drained; both end this
        // round normally.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return Status::Ok();
        if (r < 0) return Status::Fail(ErrorKind::EncodeFailed, "the encoder failed: " + AvErrorText(r));
        if (Status s = sink_(*packet_); !s) return s;
        av_packet_unref(packet_.get());
        ++packetsWritten_;
        // The cap at total_ - 1 holds the report below the size, and the outer max turns the -1 of
        // an empty file into 0.
        if (progress_ && packetsWritten_ % kPacketsPerReport == 0) {
            // Only the report made once the file is in place reaches the size.
            progress_->OnProgressEx(job_.sourcePath, std::max<std::int64_t>(0, std::min(bytesRead_, total_ - 1)), total_);
        }
    }
}

}  // namespace

Status EncodePcmRange(const EncodeJob& job, PcmRange range, AVCodecContext* encoder,
                      const std::function<bool()>& keepGoing, const PacketSink& sink, IProgressHandler* progress,
                      std::int64_t& inputBytes) {
    PcmEncoder pcmEncoder(job, range, encoder, sink, progress);
    return pcmEncoder.Run(keepGoing, inputBytes);
}

Status EncodePcmFile(const EncodeJob& job, AVFormatContext* output, AVStream* stream, AVCodecContext* encoder,
                     const JobControl& control, std::int64_t& inputBytes) {
    // Capturing by reference is fine here, since the sink is used only until EncodePcmRange
    // returns.
    const PacketSink toMuxer = [&](AVPacket& packet) { return WriteEncodedPacket(output, stream, encoder, packet); };
    return EncodePcmRange(job, PcmRange{}, encoder, [&control] { return !control.stopRequested(); }, toMuxer, control.progress,
                          inputBytes);
}

Status WriteEncodedPacket(AVFormatContext* output, AVStream* stream, const AVCodecContext* encoder, AVPacket& packet) {
    // The muxer may have chosen another time base for the stream, so it is read from the stream
    // for each packet. A time of 48000 in 1/48000 units becomes 1000 in 1/1000 units.
    av_packet_rescale_ts(&packet, encoder->time_base, stream->time_base);
    packet.stream_index = stream->index;
    packet.pos = -1;
    // The muxer takes over the packet's reference even on failure, so the caller gets back a blank
    // packet and must not expect its data.
    const int r = av_interleaved_write_frame(output, &packet);
    if (r < 0) return Status::Fail(ErrorKind::WriteFailed, "cannot write the encoded audio: " + AvErrorText(r));
    return Status::Ok();
}

}  // namespace vt
