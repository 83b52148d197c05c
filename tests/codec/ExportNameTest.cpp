#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "base/FileHelpers.h"
#include "codec/ExportName.h"

namespace vt {
namespace {

std::tm At(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

TEST(ExportNameTest, NameIsBaseStampAndMp3) {
    EXPECT_EQ(ExportFileName("Song", At(2024, 5, 6, 7, 8, 9)), "Song_2024-05-06-07-08-09.mp3");
    EXPECT_EQ(ExportFileName("a b", At(2031, 12, 31, 23, 59, 58)), "a b_2031-12-31-23-59-58.mp3");
}

// Both fronts name an export from the source's file name by the same rule (the window shows
// that name and hands it back); whatever the name, the export is never a hidden file.
TEST(ExportNameTest, SourceNamesGiveVisibleExports) {
    struct Case {
        const char* sourceName;
        const char* exportName;
    };
    const Case cases[] = {
        {"My.Song.flac", "My_2024-05-06-07-08-09.mp3"},
        {".x.mp3", "x_2024-05-06-07-08-09.mp3"},
        {"..hidden.wav", "hidden_2024-05-06-07-08-09.mp3"},
        {"...", "Vellumtone_2024-05-06-07-08-09.mp3"},
    };
    const std::tm when = At(2024, 5, 6, 7, 8, 9);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sourceName);
        EXPECT_EQ(ExportFileName(NameUpToFirstDot(c.sourceName), when), c.exportName);
    }
    // A base handed in as it is (the window's name label) gets the same treatment.
    EXPECT_EQ(ExportFileName(".x", when), "x_2024-05-06-07-08-09.mp3");
    EXPECT_EQ(ExportFileName("", when), "Vellumtone_2024-05-06-07-08-09.mp3");
}

// A name too long for the file system is cut (at a whole UTF-8 character) so that the whole
// name with its stamp, counter and extension fits; a name that fits is left alone.
TEST(ExportNameTest, LongBaseNamesAreCutToFitAtACharacterBoundary) {
    const std::tm when = At(2024, 5, 6, 7, 8, 9);
    const std::string stamp = "_2024-05-06-07-08-09";
    struct Case {
        const char* name;
        std::string base;
        int counter;
        std::size_t nameMax;
        std::string expected;
        std::string_view extension = kExportExtension;
    };
    const std::string a251(251, 'a');
    // "音" is three bytes; 84 of them are 252 bytes.
    std::string han;
    for (int i = 0; i < 84; ++i) han += "\xE9\x9F\xB3";
    const Case cases[] = {
        {"short, untouched", "Song", 1, 255, "Song" + stamp + ".mp3"},
        {"251 ASCII bytes", a251, 1, 255, std::string(231, 'a') + stamp + ".mp3"},
        {"251 ASCII bytes with a counter", a251, 12, 255, std::string(228, 'a') + stamp + "-12.mp3"},
        // 231 bytes of room hold 77 whole characters; the 78th would be split.
        {"three-byte characters", han, 1, 255, han.substr(0, 231) + stamp + ".mp3"},
        {"three-byte characters, room for a part", han, 2, 255, han.substr(0, 228) + stamp + "-2.mp3"},
        {"a file system of 100-byte names", a251, 1, 100, std::string(76, 'a') + stamp + ".mp3"},
        {"a name limit below the stamp keeps one byte", "Song", 1, 10, "S" + stamp + ".mp3"},
        {"a longer extension takes its room", a251, 3, 255, std::string(228, 'a') + stamp + "-3.flac", ".flac"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = ExportFileName(c.base, when, c.counter, c.nameMax, c.extension);
        EXPECT_EQ(name, c.expected);
        if (c.nameMax >= stamp.size() + 8) {
            EXPECT_LE(name.size(), c.nameMax);
        }
    }
}

TEST(ExportNameTest, PathUsesTheLocalTimeInTheFolder) {
    const char* oldTz = std::getenv("TZ");
    const std::string saved = oldTz ? oldTz : "";
    ::setenv("TZ", "UTC-2", 1);  // two hours east of UTC
    ::tzset();
    // 2024-05-06 05:08:09 UTC.
    const std::time_t when = 1714972089;
    EXPECT_EQ(ExportOutputPath("/music/", "My", when), "/music/My_2024-05-06-07-08-09.mp3");
    EXPECT_EQ(ExportOutputPath("/music", "My", when), "/music/My_2024-05-06-07-08-09.mp3");
    if (oldTz) ::setenv("TZ", saved.c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
}

}  // namespace
}  // namespace vt
