#include <algorithm>
#include <vector>

#include "codec/FfmpegPtr.h"
#include "codec/MediaInput.h"
#include "engine/AudioCodec.h"
#include "engine/PcmFileWriter.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace vt {

namespace {

// Converts decoded frames of any sample format to interleaved signed 16-bit, keeping the
// rate and the channel layout (no resampling, no mixing).
class S16Converter {
public:
    // Returns the converted samples (interleaved), or null on failure.
    const std::int16_t* Convert(const AVFrame& frame, int channels) {
        const auto format = static_cast<AVSampleFormat>(frame.format);
        if (format == AV_SAMPLE_FMT_S16) return reinterpret_cast<const std::int16_t*>(frame.data[0]);
        if (!swr_ || format != inputFormat_) {
            if (!Configure(format, channels, frame.sample_rate)) return nullptr;
        }
        output_.resize(static_cast<std::size_t>(frame.nb_samples) * static_cast<std::size_t>(channels));
        auto* out = reinterpret_cast<std::uint8_t*>(output_.data());
        const int produced = swr_convert(swr_.get(), &out, frame.nb_samples,
                                         const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
        if (produced != frame.nb_samples) return nullptr;
        return output_.data();
    }

private:
    bool Configure(AVSampleFormat format, int channels, int rate) {
        AVChannelLayout layout{};
        av_channel_layout_default(&layout, channels);
        SwrContext* raw = nullptr;
        const int r = swr_alloc_set_opts2(&raw, &layout, AV_SAMPLE_FMT_S16, rate, &layout, format, rate, 0, nullptr);
        av_channel_layout_uninit(&layout);
        swr_.reset(raw);
        if (r < 0 || swr_init(swr_.get()) < 0) {
            swr_.reset();
            return false;
        }
        inputFormat_ = format;
        return true;
    }

    SwrContextPtr swr_;
    AVSampleFormat inputFormat_ = AV_SAMPLE_FMT_NONE;
    std::vector<std::int16_t> output_;
};

}  // namespace

DecodeResult AudioCodec::Decode(const std::filesystem::path& input, const std::filesystem::path& output,
                                const JobControl& control) {
    DecodeResult result;
    const std::string inputName = input.string();
    MediaInput media;
    if (Status s = media.Open(input); !s) {
        result.status = s;
        return result;
    }
    result.sampleRate = media.sampleRate();
    result.channels = media.channels();
    result.bitsPerSample = 16;
    const int channels = result.channels;

    // The expected output size; when the container does not know its duration, the bytes
    // of the input read stand in.
    const double seconds = media.durationSeconds();
    const bool byDuration = seconds > 0;
    const std::int64_t total = byDuration ? static_cast<std::int64_t>(seconds * 2.0 * result.sampleRate * channels)
                                          : media.fileSize();
    std::int64_t done = 0;
    IProgressHandler* const sink = control.progress;

    PcmFileWriter writer;
    if (Status s = writer.Open(output, channels); !s) {
        result.status = s;
        return result;
    }

    AvPacketPtr packet(av_packet_alloc());
    AvFramePtr frame(av_frame_alloc());
    if (!packet || !frame) {
        result.status = Status::Fail(ErrorKind::NotDecodable, "out of memory decoding " + inputName);
        return result;
    }
    S16Converter converter;
    AVCodecContext* decoder = media.decoder();
    bool convertFailed = false;

    auto drainFrames = [&] {
        while (avcodec_receive_frame(decoder, frame.get()) >= 0) {
            // Frames whose layout or rate changed mid-stream cannot join the working file.
            if (frame->ch_layout.nb_channels == channels && frame->sample_rate == result.sampleRate &&
                frame->nb_samples > 0) {
                const std::int16_t* samples = converter.Convert(*frame, channels);
                if (!samples) {
                    convertFailed = true;
                } else {
                    writer.Append(samples, static_cast<std::size_t>(frame->nb_samples) * channels);
                    result.frames += frame->nb_samples;
                    done = byDuration ? done + static_cast<std::int64_t>(frame->nb_samples) * channels * 2
                                      : media.bytesRead();
                    // Only the final report reaches the total, so the progress dialog closes at the end.
                    if (sink) sink->OnProgress(inputName, std::min(done, total > 0 ? total - 1 : 0), total);
                }
            }
            av_frame_unref(frame.get());
        }
    };

    bool cancelled = false;
    for (;;) {
        if (control.stopRequested()) {
            cancelled = true;
            break;
        }
        // A read error ends the input like its end does: what decoded so far is kept.
        if (av_read_frame(media.format(), packet.get()) < 0) break;
        if (packet->stream_index == media.streamIndex()) {
            // A packet the decoder rejects yields no frame; decoding goes on.
            if (avcodec_send_packet(decoder, packet.get()) >= 0) drainFrames();
        }
        av_packet_unref(packet.get());
        if (writer.failed() || convertFailed) break;
        if (const std::int64_t limit = frameLimit.load(); limit > 0 && result.frames >= limit) break;
    }
    if (!cancelled) {
        avcodec_send_packet(decoder, nullptr);
        drainFrames();
    }

    if (cancelled) {
        result.status = Status::Fail(ErrorKind::Cancelled, "decoding " + inputName + " was stopped");
    } else if (convertFailed) {
        result.status = Status::Fail(ErrorKind::NotDecodable, "cannot convert the audio of " + inputName);
    } else if (writer.failed()) {
        result.status = Status::Fail(ErrorKind::WriteFailed, "cannot write the decoded audio of " + inputName);
    } else if (result.frames == 0) {
        result.status = Status::Fail(ErrorKind::NoAudio, inputName + " contains no audio");
    }
    if (!result.status) {
        writer.Abandon();
        result.frames = 0;
        return result;
    }
    if (Status s = writer.Commit(); !s) {
        result.status = s;
        result.frames = 0;
        return result;
    }
    result.completed = true;
    if (sink) sink->OnProgress(inputName, total, total);
    return result;
}

}  // namespace vt
