#include "codec/Decoder.h"

#include <algorithm>
#include <string>

#include "base/ErrorText.h"
#include "codec/FfmpegPtr.h"
#include "codec/MediaInput.h"
#include "codec/S16Converter.h"

namespace vt {

namespace {

// Holds the state of one decode so its steps can be small functions.
class DecodeRun {
public:
    DecodeRun(MediaInput& media, const std::string& inputName, std::int64_t frameLimit, IPcmSink& sink,
              IProgressHandler* progress)
        : media_(media), inputName_(inputName), frameLimit_(frameLimit), sink_(sink), progress_(progress) {}

    DecodeResult Run(const JobControl& control);

private:
    // Reads the next packet and hands it to the decoder; false at the input's end.
    bool Read();
    // Takes every frame the decoder has ready.
    void Drain();
    // Converts one frame and appends it to the sink.
    void Convert(const AVFrame& frame);
    void ReportProgress(std::int64_t frames);
    bool Failed() const { return convertFailed_ || sinkFailed_; }
    DecodeResult Finish(bool cancelled);

    MediaInput& media_;
    const std::string& inputName_;
    std::int64_t frameLimit_;
    IPcmSink& sink_;
    IProgressHandler* progress_;

    DecodeResult result_;
    AvPacketPtr packet_;
    AvFramePtr frame_;
    S16Converter converter_;
    bool byDuration_ = false;
    std::int64_t total_ = 0;
    std::int64_t done_ = 0;
    bool convertFailed_ = false;
    bool sinkFailed_ = false;
};

DecodeResult DecodeRun::Run(const JobControl& control) {
    result_.sampleRate = media_.sampleRate();
    result_.channels = media_.channels();
    result_.bitsPerSample = 16;
    // The expected output size; when the container does not know its duration, the bytes
    // of the input read stand in.
    const double seconds = media_.durationSeconds();
    byDuration_ = seconds > 0;
    total_ = byDuration_ ? static_cast<std::int64_t>(seconds * kWorkingBytesPerSample * result_.sampleRate *
                                                     result_.channels)
                         : media_.fileSize();

    packet_.reset(av_packet_alloc());
    frame_.reset(av_frame_alloc());
    if (!packet_ || !frame_) {
        result_.status = Status::Fail(ErrorKind::OutOfMemory, CannotMessage("decode", inputName_, "out of memory"));
        return result_;
    }
    for (;;) {
        if (control.stopRequested()) return Finish(true);
        if (!Read() || Failed()) break;
        if (frameLimit_ > 0 && result_.frames >= frameLimit_) break;
    }
    return Finish(false);
}

bool DecodeRun::Read() {
    // A read error ends the input like its end does: what decoded so far is kept.
    if (av_read_frame(media_.format(), packet_.get()) < 0) return false;
    if (packet_->stream_index == media_.streamIndex()) {
        // A packet the decoder rejects yields no frame; decoding goes on.
        if (avcodec_send_packet(media_.decoder(), packet_.get()) >= 0) Drain();
    }
    av_packet_unref(packet_.get());
    return true;
}

void DecodeRun::Drain() {
    while (avcodec_receive_frame(media_.decoder(), frame_.get()) >= 0) {
        // Frames whose layout or rate changed mid-stream cannot join the working audio.
        if (frame_->ch_layout.nb_channels == result_.channels && frame_->sample_rate == result_.sampleRate &&
            frame_->nb_samples > 0 && !Failed()) {
            Convert(*frame_);
        }
        av_frame_unref(frame_.get());
    }
}

void DecodeRun::Convert(const AVFrame& frame) {
    const std::int16_t* samples = converter_.Convert(frame, result_.channels);
    if (!samples) {
        convertFailed_ = true;
        return;
    }
    if (!sink_.Append(samples, static_cast<std::size_t>(frame.nb_samples) * result_.channels)) {
        sinkFailed_ = true;
        return;
    }
    result_.frames += frame.nb_samples;
    ReportProgress(frame.nb_samples);
}

void DecodeRun::ReportProgress(std::int64_t frames) {
    done_ = byDuration_ ? done_ + frames * result_.channels * kWorkingBytesPerSample : media_.bytesRead();
    // Only the final report reaches the total, so the progress dialog closes at the end.
    if (progress_) progress_->OnProgress(inputName_, std::min(done_, total_ > 0 ? total_ - 1 : 0), total_);
}

DecodeResult DecodeRun::Finish(bool cancelled) {
    if (!cancelled && !Failed()) {
        // The decoder holds frames back until it is told the input ended.
        avcodec_send_packet(media_.decoder(), nullptr);
        Drain();
    }
    if (cancelled) {
        result_.status = Status::Fail(ErrorKind::Cancelled, "decoding " + inputName_ + " was stopped");
    } else if (convertFailed_) {
        result_.status = Status::Fail(ErrorKind::NotDecodable, "cannot convert the audio of " + inputName_);
    } else if (sinkFailed_) {
        result_.status = Status::Fail(ErrorKind::WriteFailed, "cannot write the decoded audio of " + inputName_);
    } else if (result_.frames == 0) {
        result_.status = Status::Fail(ErrorKind::NoAudio, inputName_ + " contains no audio");
    } else {
        result_.status = sink_.Commit();
    }
    if (!result_.status) {
        result_.frames = 0;
        return result_;
    }
    result_.completed = true;
    if (progress_) progress_->OnProgress(inputName_, total_, total_);
    return result_;
}

}  // namespace

Decoder::Decoder(DecodeOptions options) : options_(options) {}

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

DecodeResult Decoder::DecodeInto(IPcmSink& sink, const JobControl& control) {
    const std::string inputName = input_.string();
    if (!media_) {
        DecodeResult notOpen;
        notOpen.status = Status::Fail(ErrorKind::InvalidArgument, "no input is open to decode");
        return notOpen;
    }
    DecodeRun run(*media_, inputName, options_.frameLimit, sink, control.progress);
    DecodeResult result = run.Run(control);
    // The input is read once; a second decode must open it again.
    media_.reset();
    return result;
}

}  // namespace vt
