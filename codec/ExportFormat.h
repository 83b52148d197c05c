#pragma once
// The formats an export can be written in, and the quality asked of the lossy ones. The
// editor's format choice, the CLI's `format` step and the session journal all name a format
// by ExportFormatName; MP3 at 320 kbit/s is the default.

#include <optional>
#include <string>
#include <string_view>

namespace vt {

enum class ExportFormatKind {
    Mp3,     // MPEG-1 Layer III through libmp3lame
    Wav,     // 16-bit PCM in RIFF/WAVE: exactly the working audio
    Flac,    // FLAC: exactly the working audio
    Opus,    // Opus in Ogg
    Vorbis,  // Vorbis in Ogg
    M4a,     // AAC in an MPEG-4 container
    Source,  // the source's own container and codec where FFmpeg writes them, else MP3
};

inline constexpr ExportFormatKind kAllExportFormats[] = {
    ExportFormatKind::Mp3,    ExportFormatKind::Wav, ExportFormatKind::Flac,   ExportFormatKind::Opus,
    ExportFormatKind::Vorbis, ExportFormatKind::M4a, ExportFormatKind::Source,
};

struct ExportFormat {
    ExportFormatKind kind = ExportFormatKind::Mp3;
    // The bit rate in kbit/s (MP3, Opus, AAC) or the Vorbis quality (0 to 10); 0 is the
    // format's default, and the lossless formats ignore it.
    int quality = 0;

    friend bool operator==(const ExportFormat&, const ExportFormat&) = default;
};

// "mp3", "wav", "flac", "opus", "vorbis", "m4a", "source".
std::string_view ExportFormatName(ExportFormatKind kind);
// The kind of a name above (ASCII case ignored); none for any other text.
std::optional<ExportFormatKind> ExportFormatNamed(std::string_view name);

// True for the formats whose quality can be chosen (the lossy ones, and the source's).
bool TakesQuality(ExportFormatKind kind);
// The quality used when none is chosen: MP3 320, Opus 160, Vorbis 6, AAC 256 (0 for others).
int DefaultQuality(ExportFormatKind kind);
// `format` with its quality filled in where it was 0.
ExportFormat WithDefaultQuality(ExportFormat format);

}  // namespace vt
