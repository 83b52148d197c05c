#include "codec/Mp3Encoder.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "base/ErrorText.h"
#include "base/Utf8Text.h"
#include "codec/AvioTempFile.h"
#include "codec/EncodeInPieces.h"
#include "codec/EncodePcmFile.h"
#include "codec/ExportEncoders.h"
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

// Opens the encoder of the job's format and only then adds its stream, so the output never
// holds a stream for a refused attempt.
AudioStreamSetup AddAudioStream(const EncodeJob& job, AVFormatContext* output) {
    AudioStreamSetup setup;
    OpenedEncoder opened = OpenExportEncoder(job.format, job.input.sampleRate, job.input.channels, output->oformat);
    if (!opened.status) {
        setup.status = opened.status;
        return setup;
    }
    setup.encoder = std::move(opened.encoder);
    setup.stream = avformat_new_stream(output, nullptr);
    if (!setup.stream || avcodec_parameters_from_context(setup.stream->codecpar, setup.encoder.get()) < 0) {
        setup.status = Status::Fail(ErrorKind::OutOfMemory, "out of memory encoding");
        return setup;
    }
    setup.stream->time_base = setup.encoder->time_base;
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
    if (job.input.sampleRate <= 0 || job.input.channels <= 0) {
        return Status::Fail(ErrorKind::InvalidArgument, CannotMessage("encode", job.pcmPath, "no audio layout"));
    }
    if (Status s = CheckQuality(ResolveSource(job.format, ExportFormatKind::Mp3)); !s) return s;
    if (control.stopRequested()) return Status::Fail(ErrorKind::Cancelled, "the export was stopped");

    // Declared first so FFmpeg's context, which points at its I/O, goes before it.
    AvioTempFile file;
    const ExportEncoding& encoding = EncodingOf(job.format.kind);
    AVFormatContext* raw = nullptr;
    avformat_alloc_output_context2(&raw, nullptr, encoding.muxer, job.outputPath.c_str());
    AvFormatOutputPtr output(raw);
    if (!output) {
        return Status::Fail(ErrorKind::EncodeFailed, std::string("this FFmpeg has no ") + encoding.muxer + " container");
    }

    AudioStreamSetup setup = AddAudioStream(job, output.get());
    if (!setup.status) return setup.status;

    if (Status s = file.Open(job.outputPath); !s) return s;
    output->pb = file.io();
    output->flags |= AVFMT_FLAG_CUSTOM_IO;
    for (const auto& [key, text] : job.tags) {
        // Tags are written as repaired UTF-8, whatever bytes the source or a file name held.
        const std::string value = RepairedUtf8Text(text);
        if (value.empty()) continue;
        av_dict_set(&output->metadata, key.c_str(), value.c_str(), 0);
        // Ogg keeps its comments with the stream.
        if (std::string_view(encoding.muxer) == "ogg" || std::string_view(encoding.muxer) == "opus") {
            av_dict_set(&setup.stream->metadata, key.c_str(), value.c_str(), 0);
        }
    }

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
