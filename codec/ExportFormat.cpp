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
    return "mp3";
}

std::optional<ExportFormatKind> ExportFormatNamed(std::string_view name) {
    for (const ExportFormatKind kind : kAllExportFormats) {
        const std::string_view known = ExportFormatName(kind);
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

ExportFormat WithDefaultQuality(ExportFormat format) {
    if (format.quality == 0) format.quality = DefaultQuality(format.kind);
    return format;
}

}  // namespace vt
