// One export of a raw working file in one format, for bench/export.sh to time beside the
// ffmpeg tool: export_format_bench IN.pcm RATE CHANNELS FORMAT OUT. FORMAT is a name of
// ExportFormatName (its default quality); the encode is the editor's own (EncodeToFile),
// without the import the CLI would make first.
#include <cstdio>
#include <cstdlib>

#include "codec/Mp3Encoder.h"

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s IN.pcm RATE CHANNELS FORMAT OUT\n", argv[0]);
        return 2;
    }
    const auto kind = vt::ExportFormatNamed(argv[4]);
    if (!kind || *kind == vt::ExportFormatKind::Source) {
        std::fprintf(stderr, "unknown format %s\n", argv[4]);
        return 2;
    }
    vt::EncodeJob job;
    job.pcmPath = argv[1];
    job.input = vt::PcmLayout{std::atoi(argv[2]), std::atoi(argv[3]), 16};
    job.format = vt::ExportFormat{*kind, 0};
    job.outputPath = argv[5];
    const vt::Status status = vt::EncodeToFile(job, {});
    if (!status) {
        std::fprintf(stderr, "%s\n", status.message().c_str());
        return 1;
    }
    return 0;
}
