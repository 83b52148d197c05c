/*
 * Maps each export kind to its name, file extension, default quality and quality range through
 * switches that hold no state. A format usually starts as text turned into a kind by
 * ExportFormatNamed. ResolveSource then swaps Source for a concrete kind, which has to happen
 * before WithDefaultQuality and CheckQuality can have any effect on it. When only a file type is
 * known, ExportFormatOfFileType supplies that concrete kind.
 */
#include "codec/ExportFormat.h"

#include <algorithm>
#include <cctype>

namespace vt {

std::string_view ExportFormatName(ExportFormatKind kind) {
    switch (kind) {
        case ExportFormatKind::Mp3: return "mp3";
        case ExportFormatKind::Wav: return "wav";
        case ExportFormatKind::Flac: return "flac";
        case ExportFormatKind::Opus: return "opus";
        case ExportFormatKind::Vorbis: return "vorbis";
        case ExportFormatKind::M4a: return "m4a";
        case ExportFormatKind::Source: return "source";
    }
    // Reached only by a value outside the enumerators, which a cast integer could hold.
    return "mp3";
}

std::optional<ExportFormatKind> ExportFormatNamed(std::string_view name) {
    for (const ExportFormatKind kind : kAllExportFormats) {
        const std::string_view known = ExportFormatName(kind);
        // Only the typed name is lowered, so the table names must stay lower case. Lengths must
        // match too: "MP3" finds Mp3, "mp" finds nothing. The cast matters because tolower is
        // undefined for negative char values.
        if (std::ranges::equal(name, known, [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == b;
            })) {
            return kind;
        }
    }
    return std::nullopt;
}

bool TakesQuality(ExportFormatKind kind) {
    return kind != ExportFormatKind::Wav && kind != ExportFormatKind::Flac;
}

int DefaultQuality(ExportFormatKind kind) {
    switch (kind) {
        case ExportFormatKind::Mp3: return 320;
        case ExportFormatKind::Opus: return 160;
        case ExportFormatKind::Vorbis: return 6;
        case ExportFormatKind::M4a: return 256;
        default: return 0;
    }
}

// Source has a default of 0 and so passes through unfilled; resolve it first. A Vorbis format with
// 0 becomes 6, while one with 8 keeps 8.
ExportFormat WithDefaultQuality(ExportFormat format) {
    if (format.quality == 0) format.quality = DefaultQuality(format.kind);
    return format;
}

std::string_view ExportExtension(ExportFormatKind kind) {
    switch (kind) {
        case ExportFormatKind::Wav: return ".wav";
        case ExportFormatKind::Flac: return ".flac";
        case ExportFormatKind::Opus: return ".opus";
        case ExportFormatKind::Vorbis: return ".ogg";
        case ExportFormatKind::M4a: return ".m4a";
        default: return ".mp3";
    }
}

QualityRange QualityRangeOf(ExportFormatKind kind) {
    switch (kind) {
        case ExportFormatKind::Mp3: return {8, 320};     // the MPEG-1 and 2 bit rates LAME writes
        case ExportFormatKind::Opus: return {6, 512};    // libopus: 500 bit/s to 256 kbit/s a channel
        case ExportFormatKind::Vorbis: return {1, 10};   // libvorbis's scale; 0 is "the default" here
        case ExportFormatKind::M4a: return {16, 320};    // beyond 320 AAC gains nothing audible
        default: return {};
    }
}

namespace {

std::string_view ShownName(ExportFormatKind kind) {
    switch (kind) {
        case ExportFormatKind::Mp3: return "MP3";
        case ExportFormatKind::Wav: return "WAV";
        case ExportFormatKind::Flac: return "FLAC";
        case ExportFormatKind::Opus: return "Opus";
        case ExportFormatKind::Vorbis: return "Vorbis";
        case ExportFormatKind::M4a: return "AAC";
        case ExportFormatKind::Source: return "the source's format";
    }
    return "MP3";
}

}  // namespace

Status CheckQuality(const ExportFormat& format) {
    // Source has the empty range 0 to 0, so without this early return every quality chosen for it
    // would be refused before its real kind is known.
    if (format.quality == 0 || format.kind == ExportFormatKind::Source) return Status::Ok();
    const std::string name(ShownName(format.kind));
    if (!TakesQuality(format.kind)) {
        return Status::Fail(ErrorKind::InvalidArgument, name + " takes no quality");
    }
    const QualityRange range = QualityRangeOf(format.kind);
    if (format.quality >= range.lowest && format.quality <= range.highest) return Status::Ok();
    // An Opus quality of 600 gives "Opus takes 6 to 512 kbit/s, not 600"; Vorbis has a scale
    // rather than a bit rate, so its unit differs.
    const std::string unit = format.kind == ExportFormatKind::Vorbis ? " (quality)" : " kbit/s";
    return Status::Fail(ErrorKind::InvalidArgument, name + " takes " + std::to_string(range.lowest) + " to " +
                                                        std::to_string(range.highest) + unit + ", not " +
                                                        std::to_string(format.quality));
}

ExportFormatKind ExportFormatOfFileType(FileTypeCode type) {
    std::string_view extension;
    // Codes are unique in the table, so at most one entry matches. An unknown code leaves the
    // extension empty and falls through to MP3, as do accepted types with no export kind of their
    // own, such as "aiff".
    for (const AcceptedFileType& accepted : AcceptedFileTypes()) {
        if (accepted.code == type) extension = accepted.extension;
    }
    if (extension == "wav") return ExportFormatKind::Wav;
    if (extension == "flac") return ExportFormatKind::Flac;
    if (extension == "ogg") return ExportFormatKind::Vorbis;
    if (extension == "opus") return ExportFormatKind::Opus;
    if (extension == "m4a" || extension == "m4r" || extension == "aac") return ExportFormatKind::M4a;
    return ExportFormatKind::Mp3;
}

ExportFormat ResolveSource(ExportFormat format, ExportFormatKind sourceKind) {
    if (format.kind != ExportFormatKind::Source) return format;
    // A sourceKind that is itself Source becomes MP3, so the result is never Source. The quality
    // is kept unchecked: 200 fits MP3 but not Vorbis, hence CheckQuality belongs after this call.
    format.kind = sourceKind == ExportFormatKind::Source ? ExportFormatKind::Mp3 : sourceKind;
    return format;
}

}  // namespace vt
