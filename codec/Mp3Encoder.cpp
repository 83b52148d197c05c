#include "codec/Mp3Encoder.h"

#include <climits>
#include <filesystem>
#include <system_error>

#include "base/ErrorText.h"
#include "codec/AvioTempFile.h"
#include "codec/EncodeInPieces.h"
#include "codec/EncodePcmFile.h"
#include "codec/FfmpegPtr.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
}

namespace vt {

namespace {

namespace fs = std::filesystem;

struct AudioStreamSetup {
    Status status;
    AvCodecContextPtr encoder;
    AVStream* stream = nullptr;
};

// The rate to give the encoder for a working rate: the rate itself when the encoder takes it;
// else the highest rate it takes that divides the working rate evenly (the same rate family,
// so 88,200 Hz goes to 44,100 Hz and 96,000 Hz to 48,000 Hz by exact decimation); else the
// highest rate it takes that is not above it; else its lowest rate.
int PickEncoderSampleRate(const AVCodec* codec, int wanted) {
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

// Opens the encoder for `codecId` (stereo, planar float, `bitRateKbps` constant bit rate) and
// only then adds its stream, so the output never holds a stream for a refused attempt.
AudioStreamSetup AddAudioStream(AVCodecID codecId, AVFormatContext* output, int bitRateKbps, int sampleRate) {
    AudioStreamSetup setup;
    const AVCodec* codec = avcodec_find_encoder(codecId);
    if (!codec) {
        setup.status = Status::Fail(ErrorKind::EncodeFailed, std::string("no encoder for ") + avcodec_get_name(codecId));
        return setup;
    }
    setup.encoder.reset(avcodec_alloc_context3(codec));
    AVCodecContext* encoder = setup.encoder.get();
    if (!encoder) {
        setup.status = Status::Fail(ErrorKind::OutOfMemory, "out of memory encoding");
        return setup;
    }
    const int rate = PickEncoderSampleRate(codec, sampleRate);
    encoder->codec_type = AVMEDIA_TYPE_AUDIO;
    encoder->bit_rate = static_cast<std::int64_t>(bitRateKbps) * 1000;
    encoder->sample_rate = rate;
    encoder->time_base = AVRational{1, rate};
    encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&encoder->ch_layout, &stereo);
    if (output->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (const int r = avcodec_open2(encoder, codec, nullptr); r < 0) {
        setup.status = Status::Fail(ErrorKind::EncodeFailed, std::string("the ") + codec->name + " encoder refused " +
                                                                 std::to_string(rate) + " Hz: " + AvErrorText(r));
        return setup;
    }
    setup.stream = avformat_new_stream(output, nullptr);
    if (!setup.stream || avcodec_parameters_from_context(setup.stream->codecpar, encoder) < 0) {
        setup.status = Status::Fail(ErrorKind::OutOfMemory, "out of memory encoding");
        return setup;
    }
    setup.stream->time_base = encoder->time_base;
    return setup;
}

// The name of the `n`th try: the output path, then its stem with "-n" before the extension.
fs::path NumberedName(const fs::path& output, int n) {
    if (n <= 1) return output;
    fs::path numbered = output;
    numbered.replace_filename(output.stem().string() + "-" + std::to_string(n) + output.extension().string());
    return numbered;
}

}  // namespace

Status EncodeToFile(const EncodeJob& job, const JobControl& control, fs::path* writtenPath) {
    if (job.bitRateKbps <= 0 || job.input.sampleRate <= 0 || job.input.channels <= 0) {
        return Status::Fail(ErrorKind::InvalidArgument, CannotMessage("encode", job.pcmPath, "no audio layout"));
    }
    if (control.stopRequested()) return Status::Fail(ErrorKind::Cancelled, "the export was stopped");

    // Declared first so FFmpeg's context, which points at its I/O, goes before it.
    AvioTempFile file;
    AVFormatContext* raw = nullptr;
    avformat_alloc_output_context2(&raw, nullptr, nullptr, job.outputPath.c_str());
    AvFormatOutputPtr output(raw);
    if (!output) {
        return Status::Fail(ErrorKind::InvalidArgument, "no container is known for " + job.outputPath.string());
    }
    const AVCodecID codecId = output->oformat->audio_codec;
    if (codecId == AV_CODEC_ID_NONE) {
        return Status::Fail(ErrorKind::InvalidArgument, "the container of " + job.outputPath.string() + " holds no audio");
    }

    AudioStreamSetup setup = AddAudioStream(codecId, output.get(), job.bitRateKbps, job.input.sampleRate);
    if (!setup.status) return setup.status;

    if (Status s = file.Open(job.outputPath); !s) return s;
    output->pb = file.io();
    output->flags |= AVFMT_FLAG_CUSTOM_IO;
    for (const auto& [key, value] : job.tags) av_dict_set(&output->metadata, key.c_str(), value.c_str(), 0);

    // A failure that began as a failed write is reported as that write's failure.
    auto fail = [&file](Status status) { return file.writeFailed() ? file.WriteError() : status; };

    if (const int r = avformat_write_header(output.get(), nullptr); r < 0) {
        return fail(Status::Fail(ErrorKind::EncodeFailed, CannotMessage("start", job.outputPath, AvErrorText(r))));
    }
    std::int64_t inputBytes = 0;
    std::error_code sizeError;
    const auto pcmBytes = fs::file_size(job.pcmPath, sizeError);
    const bool inPieces =
        !sizeError && CanEncodeInPieces(job, setup.encoder.get(), static_cast<std::int64_t>(pcmBytes));
    const Status encoded =
        inPieces ? EncodePcmFileInPieces(job, output.get(), setup.stream, setup.encoder.get(), control,
                                         inputBytes)
                 : EncodePcmFile(job, output.get(), setup.stream, setup.encoder.get(), control, inputBytes);
    if (!encoded) return fail(encoded);
    if (const int r = av_write_trailer(output.get()); r < 0) {
        return fail(Status::Fail(ErrorKind::WriteFailed, CannotMessage("finish", job.outputPath, AvErrorText(r))));
    }
    // The last report, then the last look at a stop request before the file takes its name:
    // a stop from that report still leaves nothing in the output folder.
    if (control.progress) control.progress->OnProgressEx(job.sourcePath, inputBytes, inputBytes);
    if (control.stopRequested()) return Status::Fail(ErrorKind::Cancelled, "the export was stopped");
    const auto nameFor = [&job](int n) { return job.outputNameFor ? job.outputNameFor(n) : NumberedName(job.outputPath, n); };
    fs::path placedAt;
    if (Status s = file.CommitWithoutReplacing(nameFor, placedAt); !s) return s;
    if (writtenPath) *writtenPath = placedAt;
    return Status::Ok();
}

}  // namespace vt
