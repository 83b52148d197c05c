#pragma once
// What one export hands to the session: every value copied when the export was asked for,
// so later edits do not change what is written.

#include <filesystem>

#include "codec/ExportFormat.h"
#include "codec/ExportName.h"
#include "codec/Mp3Encoder.h"
#include "engine/AudioInfo.h"

namespace vt {

// The bit rate of an MP3 export when none is chosen.
inline constexpr int kExportBitRateKbps = 320;

struct ExportRequest {
    std::filesystem::path versionPath;  // the version shown when the export was asked for
    int versionIndex = -1;              // its place in the history
    std::filesystem::path outputPath;   // the first choice: name.PathFor(1)
    ExportName name;                    // the next counter is tried while a name is taken
    int bitRateKbps = kExportBitRateKbps;
    ExportFormat format;  // the format chosen when the export was asked for
    AudioInfo info;  // PCM layout and the source path named in progress reports
    double pieceSeconds = kDefaultPieceSeconds;  // the MP3 is encoded in pieces this long at once
};

}  // namespace vt
