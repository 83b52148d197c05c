/*
 * Holds the table of accepted input types and searches it by code or by a path's extension. The
 * searches are linear and compare the stored code, never the position: "opus" sits at index 28 but
 * has code 29.
 */
#include "codec/FileTypes.h"

#include <array>
#include <string>

namespace vt {

namespace {

// The size must match the number of rows, since spare elements would be zero-filled and claim code
// 0 with an empty extension.
constexpr std::array<AcceptedFileType, 29> kFileTypes{{
    {"mp3", 0, "audio/mpeg"},
    {"wav", 1, "audio/x-wav"},
    {"ogg", 2, "audio/ogg;video/ogg"},
    {"flac", 3, "audio/flac"},
    {"mp2", 4, "audio/mp2"},
    {"m4a", 5, "audio/mp4"},
    {"m4r", 6, "audio/x-m4r"},
    {"ac3", 7, "audio/ac3"},
    {"amr", 8, "audio/AMR"},
    {"wma", 9, "audio/x-ms-wma"},
    {"aiff", 10, "audio/x-aiff"},
    {"caf", 11, "audio/x-caf"},
    {"aac", 12, "audio/aac"},
    {"ape", 13, "audio/x-ape"},
    {"mmf", 14, "application/vnd.smaf"},
    {"wv", 15, "audio/x-wavpack"},
    {"au", 16, "audio/basic"},
    {"voc", 17, "audio/x-voc"},
    {"aifc", 18, "audio/x-aifc"},
    {"3gp", 19, "video/3gpp"},
    {"avi", 20, "video/x-msvideo"},
    {"flv", 21, "video/x-flv"},
    {"mkv", 22, "video/x-matroska"},
    {"mov", 23, "video/quicktime"},
    {"mp4", 24, "video/mp4"},
    {"mpg", 25, "video/mpeg"},
    {"swf", 26, "application/vnd.adobe.flash.movie"},
    {"wmv", 27, "video/x-ms-wmv"},
    // Codes are stored in session journals: a type added later takes the next number after
    // kUnsupportedFileType, which keeps its meaning.
    {"opus", 29, "audio/x-opus+ogg;audio/ogg"},
}};

}  // namespace

std::span<const AcceptedFileType> AcceptedFileTypes() { return kFileTypes; }

// Takes an int so that a stored value such as 256 is refused rather than narrowed to 0.
bool IsAcceptedFileTypeCode(int code) {
    for (const auto& entry : kFileTypes) {
        if (entry.code == code) return true;
    }
    return false;
}

// "song.MP3" gives 0. For "a.b/song" the text after the dot is "b/song", which matches nothing, so
// a dot in a folder name does no harm.
FileTypeCode GetFileTypeCode(std::string_view path) {
    const auto dot = path.rfind('.');
    if (dot == std::string_view::npos) return kUnsupportedFileType;
    std::string extension(path.substr(dot + 1));
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (const auto& entry : kFileTypes) {
        if (entry.extension == extension) return entry.code;
    }
    return kUnsupportedFileType;
}

}  // namespace vt
