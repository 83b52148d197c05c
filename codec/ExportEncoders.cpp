/*
 * Chooses and opens the FFmpeg encoder for an export format. A constant table gives each format
 * its muxer, encoder, sample format and restrictions; OpenExportEncoder combines that with the
 * input's rate and channels into a short list of settings and tries them in order until the
 * encoder opens. Every attempt uses a new context, with layout, rate and quality set before
 * opening. If all are refused, the caller gets no encoder and the message of the last refusal.
 */
#include "codec/ExportEncoders.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace vt {

namespace {

// The flag forces stereo whatever the input has; the last number is a fixed sample rate, with 0
// meaning that the rate follows the input.
constexpr ExportEncoding kMp3{"mp3", "libmp3lame", AV_SAMPLE_FMT_FLTP, true, 0};
constexpr ExportEncoding kWav{"wav", "pcm_s16le", AV_SAMPLE_FMT_S16, false, 0};
constexpr ExportEncoding kFlac{"flac", "flac", AV_SAMPLE_FMT_S16, false, 0};
constexpr ExportEncoding kOpus{"opus", "libopus", AV_SAMPLE_FMT_FLT, false, 48000};
constexpr ExportEncoding kVorbis{"ogg", "libvorbis", AV_SAMPLE_FMT_FLTP, false, 0};
constexpr ExportEncoding kM4a{"ipod", "aac", AV_SAMPLE_FMT_FLTP, false, 0};

// Rates tried, nearest first, when an encoder without a list of rates refuses the working one.
constexpr std::array<int, 11> kCommonRates = {8000,  11025, 16000, 22050,  32000, 44100,
                                              48000, 88200, 96000, 176400, 192000};
// libopus takes at most this many bits a second for each channel.
constexpr std::int64_t kOpusMaxBitsPerChannel = 256'000;

// On a tie the lower rate wins, because min_element keeps the first of equals: 46050 is 1950 away
// from both 44100 and 48000 and gives 44100.
int NearestCommonRate(int rate) {
    return *std::ranges::min_element(kCommonRates, [rate](int a, int b) { return std::abs(a - rate) < std::abs(b - rate); });
}

struct Attempt {
    int rate;
    AVChannelLayout layout;
};

// Call this after the channel layout is set, as the Opus limit depends on it, and before
// avcodec_open2, which reads these fields.
void ApplyQuality(AVCodecContext* encoder, const ExportFormat& format) {
    if (format.kind == ExportFormatKind::Vorbis) {
        encoder->flags |= AV_CODEC_FLAG_QSCALE;
        // Vorbis is driven by a quality level instead of a bit rate, and FFmpeg expects that level
        // in its lambda units.
        encoder->global_quality = format.quality * FF_QP2LAMBDA;
        return;
    }
    if (!TakesQuality(format.kind)) return;
    std::int64_t bitRate = static_cast<std::int64_t>(format.quality) * 1000;
    if (format.kind == ExportFormatKind::Opus) {
        // A quality of 320 asks for 320000 bits a second; mono is cut to 256000, while stereo,
        // with a limit of 512000, keeps it.
        bitRate = std::min(bitRate, kOpusMaxBitsPerChannel * encoder->ch_layout.nb_channels);
    }
    encoder->bit_rate = bitRate;
}

}  // namespace

const ExportEncoding& EncodingOf(ExportFormatKind kind) {
    switch (kind) {
        case ExportFormatKind::Wav: return kWav;
        case ExportFormatKind::Flac: return kFlac;
        case ExportFormatKind::Opus: return kOpus;
        case ExportFormatKind::Vorbis: return kVorbis;
        case ExportFormatKind::M4a: return kM4a;
        default: return kMp3;
    }
}

// Prefers the wanted rate, then the highest supported rate that divides it, then the highest one
// below it, then the lowest of all. With 32000, 44100 and 48000 supported, 88200 gives 44100
// although 48000 is closer, 50000 gives 48000, and 8000 gives 32000. An encoder that lists no
// rates gets the wanted one back untested.
int RateForEncoder(const AVCodec* codec, int wanted) {
    const int* rates = codec->supported_samplerates;
    if (!rates) return wanted;
    int sameFamily = 0;
    int below = 0;
    int lowest = INT_MAX;
    for (; *rates != 0; ++rates) {
        if (*rates == wanted) return wanted;
        if (*rates < wanted && wanted % *rates == 0 && *rates > sameFamily) sameFamily = *rates;
        if (*rates < wanted && *rates > below) below = *rates;
        if (*rates < lowest) lowest = *rates;
    }
    if (sameFamily > 0) return sameFamily;
    return below > 0 ? below : lowest;
}

OpenedEncoder OpenExportEncoder(ExportFormat format, int sampleRate, int channels, const AVOutputFormat* output) {
    OpenedEncoder opened;
    format = WithDefaultQuality(ResolveSource(format, ExportFormatKind::Mp3));
    if (Status s = CheckQuality(format); !s) {
        opened.status = s;
        return opened;
    }
    const ExportEncoding& encoding = EncodingOf(format.kind);
    const AVCodec* codec = avcodec_find_encoder_by_name(encoding.encoder);
    if (!codec) {
        opened.status = Status::Fail(ErrorKind::EncodeFailed, std::string("this FFmpeg has no ") + encoding.encoder + " encoder");
        return opened;
    }

    // What to try, in order: the rate and layout the rules give, then a common rate the
    // encoder may take, then stereo.
    const int rate = encoding.fixedRate > 0 ? encoding.fixedRate : RateForEncoder(codec, sampleRate);
    std::vector<int> rates{rate};
    // The fallback is only for encoders that publish no rates; 37000 Hz is then tried as it is and
    // after that as 32000.
    if (!codec->supported_samplerates && encoding.fixedRate == 0 && NearestCommonRate(rate) != rate) {
        rates.push_back(NearestCommonRate(rate));
    }
    std::vector<AVChannelLayout> layouts;
    const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (!encoding.stereo) {
        AVChannelLayout own{};
        av_channel_layout_default(&own, channels);
        layouts.push_back(own);
    }
    // Stereo is a second choice only for input of more than two channels; mono is not widened
    // unless the format forces stereo.
    if (encoding.stereo || channels > 2) layouts.push_back(stereo);

    // Layout is the outer loop, so every rate is tried with the input's own channels before any
    // are mixed down. Six channels at 37000 Hz with no rate list go: six at 37000, six at 32000,
    // stereo at 37000, stereo at 32000.
    for (const AVChannelLayout& layout : layouts) {
        for (const int tryRate : rates) {
            opened.encoder.reset(avcodec_alloc_context3(codec));
            AVCodecContext* encoder = opened.encoder.get();
            if (!encoder || av_channel_layout_copy(&encoder->ch_layout, &layout) < 0) {
                opened.encoder.reset();
                opened.status = Status::Fail(ErrorKind::OutOfMemory, "out of memory encoding");
                return opened;
            }
            encoder->codec_type = AVMEDIA_TYPE_AUDIO;
            encoder->sample_rate = tryRate;
            // One tick per sample, which lets the encoding loop use its running sample count as
            // the timestamp.
            encoder->time_base = AVRational{1, tryRate};
            encoder->sample_fmt = encoding.sampleFormat;
            ApplyQuality(encoder, format);
            // Some containers keep the codec's setup data in their own header; the encoder has to
            // know before it is opened to put it in extradata.
            if (output->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
            const int r = avcodec_open2(encoder, codec, nullptr);
            if (r >= 0) {
                // Clears the failure that an earlier refused attempt may have left.
                opened.status = Status::Ok();
                return opened;
            }
            char layoutName[64] = {};
            av_channel_layout_describe(&layout, layoutName, sizeof layoutName);
            opened.status = Status::Fail(ErrorKind::EncodeFailed, std::string("the ") + codec->name + " encoder refused " +
                                                                      std::to_string(tryRate) + " Hz " + layoutName +
                                                                      ": " + AvErrorText(r));
        }
    }
    // Drops the context of the last refused attempt, so a failed status comes with a null encoder.
    opened.encoder.reset();
    return opened;
}

}  // namespace vt
