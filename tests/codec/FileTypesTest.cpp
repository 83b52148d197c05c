#include <gtest/gtest.h>

#include "codec/FileTypes.h"

namespace vt {
namespace {

TEST(FileTypesTest, EveryAcceptedExtensionHasItsFixedCode) {
    const char* extensions[] = {"mp3", "wav", "ogg", "flac", "mp2", "m4a", "m4r", "ac3", "amr", "wma",
                                "aiff", "caf", "aac", "ape", "mmf", "wv", "au", "voc", "aifc", "3gp",
                                "avi", "flv", "mkv", "mov", "mp4", "mpg", "swf", "wmv"};
    for (int code = 0; code < 28; ++code) {
        EXPECT_EQ(GetFileTypeCode(std::string("/music/a.") + extensions[code]), code) << extensions[code];
    }
}

TEST(FileTypesTest, NamesAndCases) {
    struct Row {
        const char* path;
        int code;
    } rows[] = {
        {"/music/Song.MP3", 0},   {"/music/Song.Mp3", 0}, {"/a.b/c", 28},       {"/music/name.", 28},
        {"/music/name", 28},      {"clip.tar.wav", 1},    {"video.mkv", 22},     {"x.opus", 28},
        {"x.m4b", 28},            {"x.aif", 28},          {"", 28},
    };
    for (const auto& row : rows) EXPECT_EQ(GetFileTypeCode(row.path), row.code) << row.path;
}

}  // namespace
}  // namespace vt
