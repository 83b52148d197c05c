/*
 * Pins the number that each file extension maps to and checks that the export formats agree with
 * that mapping. The same lookup from path to code serves every test: first over the full list,
 * then over the extensions exports are given, then over awkward names.
 */
#include <gtest/gtest.h>

#include <string>

#include "codec/ExportFormat.h"
#include "codec/FileTypes.h"

namespace vt {
namespace {

// The codes are stored in session journals: each keeps its number, and the one meaning
// "unsupported" stays 28.
TEST(FileTypesTest, EveryAcceptedExtensionHasItsFixedCode) {
    // Position is the expected code, from mp3 at 0 to wmv at 27, so reordering or inserting an
    // entry shifts every later expectation.
    const char* extensions[] = {"mp3", "wav", "ogg", "flac", "mp2", "m4a", "m4r", "ac3", "amr", "wma",
                                "aiff", "caf", "aac", "ape", "mmf", "wv", "au", "voc", "aifc", "3gp",
                                "avi", "flv", "mkv", "mov", "mp4", "mpg", "swf", "wmv"};
    for (int code = 0; code < 28; ++code) {
        EXPECT_EQ(GetFileTypeCode(std::string("/music/a.") + extensions[code]), code) << extensions[code];
    }
    EXPECT_EQ(kUnsupportedFileType, 28);
    // Opus skips over 28, so the 29 accepted codes are 0 to 27 plus 29, not one unbroken range.
    EXPECT_EQ(GetFileTypeCode("/music/a.opus"), 29);
    EXPECT_EQ(AcceptedFileTypes().size(), 29U);
    for (const AcceptedFileType& type : AcceptedFileTypes()) EXPECT_TRUE(IsAcceptedFileTypeCode(type.code));
    EXPECT_FALSE(IsAcceptedFileTypeCode(kUnsupportedFileType));
    EXPECT_FALSE(IsAcceptedFileTypeCode(30));
}

// What the editor writes, it opens again.
TEST(FileTypesTest, EveryExportExtensionIsAnAcceptedType) {
    for (const ExportFormatKind kind : kAllExportFormats) {
        const std::string name = "export" + std::string(ExportExtension(kind));
        EXPECT_TRUE(IsSupportedFileType(name)) << name;
        // Source must still yield an accepted extension, but is exempt from mapping back to its
        // own kind.
        if (kind != ExportFormatKind::Source) {
            EXPECT_EQ(ExportFormatOfFileType(GetFileTypeCode(name)), kind) << name;
        }
    }
}

TEST(FileTypesTest, NamesAndCases) {
    // Only the text after the file name's last dot counts, in either case: "clip.tar.wav" gives 1,
    // while the dot in "/a.b/c" belongs to the folder and gives 28.
    struct Row {
        const char* path;
        int code;
    } rows[] = {
        {"/music/Song.MP3", 0},   {"/music/Song.Mp3", 0}, {"/a.b/c", 28},       {"/music/name.", 28},
        {"/music/name", 28},      {"clip.tar.wav", 1},    {"video.mkv", 22},     {"x.OPUS", 29},
        {"x.m4b", 28},            {"x.aif", 28},          {"", 28},
    };
    for (const auto& row : rows) EXPECT_EQ(GetFileTypeCode(row.path), row.code) << row.path;
}

}  // namespace
}  // namespace vt
