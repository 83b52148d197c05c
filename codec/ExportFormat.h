#pragma once
// The formats an export can be written in, and the quality asked of the lossy ones. The
// editor's format choice, the CLI's `format` step and the session journal all name a format
// by ExportFormatName; MP3 at 320 kbit/s is the default.

#include <optional>
#include <string>
#include <string_view>

#include "base/Status.h"
#include "codec/FileTypes.h"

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
    // The bit rate in kbit/s (MP3, Opus, AAC) or the Vorbis quality (1 to 10); 0 is the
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

// The extension of an export in `kind`, with its dot: ".mp3", ".wav", ".flac", ".opus",
// ".ogg", ".m4a" (".mp3" for an unresolved Source).
std::string_view ExportExtension(ExportFormatKind kind);

// The qualities a kind takes: bit rates in kbit/s, or the Vorbis quality. Both 0 for the
// lossless kinds and Source (which takes those of the kind it resolves to).
struct QualityRange {
    int lowest = 0;
    int highest = 0;
};
QualityRange QualityRangeOf(ExportFormatKind kind);

// Ok when `format`'s quality is 0 or one its kind takes; else InvalidArgument saying what it
// takes ("Opus takes 6 to 512 kbit/s", "WAV takes no quality"). Source is checked once it is
// resolved.
Status CheckQuality(const ExportFormat& format);

// The kind of an export "same as the source" for a source of `type`, judged by its extension
// alone: where the source itself could not be looked into (RecognisedExportFormat says more).
ExportFormatKind ExportFormatOfFileType(FileTypeCode type);

// `format` with Source replaced by `sourceKind` (its quality kept); other kinds unchanged.
ExportFormat ResolveSource(ExportFormat format, ExportFormatKind sourceKind);

}  // namespace vt
