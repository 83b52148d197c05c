#include "codec/FileTypes.h"

#include <array>
#include <string>

namespace vt {

namespace {

struct FileTypeEntry {
    std::string_view extension;
    FileTypeCode code;
};

constexpr std::array<FileTypeEntry, 28> kFileTypes{{
    {"mp3", 0},  {"wav", 1},  {"ogg", 2},  {"flac", 3}, {"mp2", 4},  {"m4a", 5},  {"m4r", 6},
    {"ac3", 7},  {"amr", 8},  {"wma", 9},  {"aiff", 10}, {"caf", 11}, {"aac", 12}, {"ape", 13},
    {"mmf", 14}, {"wv", 15},  {"au", 16},  {"voc", 17}, {"aifc", 18}, {"3gp", 19}, {"avi", 20},
    {"flv", 21}, {"mkv", 22}, {"mov", 23}, {"mp4", 24}, {"mpg", 25}, {"swf", 26}, {"wmv", 27},
}};

}  // namespace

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
