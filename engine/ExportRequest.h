#pragma once
// What one export hands to the session: every value copied when the export was asked for,
// so later edits do not change what is written.

#include <filesystem>

#include "codec/ExportFormat.h"
#include "codec/ExportName.h"
#include "codec/Mp3Encoder.h"
#include "engine/AudioInfo.h"

namespace vt {

struct ExportRequest {
    std::filesystem::path versionPath;  // the version shown when the export was asked for
    int versionIndex = -1;              // its place in the history
    std::filesystem::path outputPath;   // the first choice: name.PathFor(1)
    ExportName name;                    // the next counter is tried while a name is taken
    // The format chosen when the export was asked for, "same as the source" resolved and the
    // default quality filled in; the name's extension follows it.
    ExportFormat format;
    // PCM layout, the source path named in progress reports, and the tags written: the
    // source's own, titled with the shown name.
    AudioInfo info;
    double pieceSeconds = kDefaultPieceSeconds;  // an MP3 is encoded in pieces this long at once
};

}  // namespace vt
