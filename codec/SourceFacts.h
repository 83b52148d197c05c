#pragma once
// What an export learns from the source file: the format an export "same as the source"
// takes, and the source's own tags (artist, album ...) that an export carries over.

#include <map>
#include <optional>
#include <string>

#include "codec/ExportFormat.h"

namespace vt {

class MediaInput;

struct SourceFacts {
    // The kind that keeps the source's codec: MP3, Vorbis, Opus and AAC as they are; PCM as
    // WAV; FLAC and the other lossless codecs as FLAC. Codecs we do not write give MP3. Unset
    // when the source was not looked into (ExportFormatOfFileType judges by the name then).
    std::optional<ExportFormatKind> format;
    // The descriptive tags of the container and of the audio stream, keys in lower case; the
    // title is left out, since an export is titled by its shown name.
    std::map<std::string, std::string> tags;
};

// The facts of the opened `media` (its container, its audio stream's codec and metadata).
SourceFacts ReadSourceFacts(const MediaInput& media);

}  // namespace vt
