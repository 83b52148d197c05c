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
