#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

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
