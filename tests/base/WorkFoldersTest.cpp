#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "base/FileHelpers.h"
#include "base/WorkFolders.h"
#include "tests/support/TestSupport.h"

namespace vt {
namespace {

TEST(WorkFoldersTest, FoldersFollowXdgDataHome) {
    ScopedTempFolder home;
    ::setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    EXPECT_EQ(GetUserRootFolder(), home.path() / "Vellumtone" / "");
    EXPECT_EQ(GetTempFolder(), home.path() / "Vellumtone" / "temp" / "");
    InitUserFolders();
    EXPECT_TRUE(std::filesystem::is_directory(GetTempFolder()));
    EXPECT_FALSE(std::filesystem::exists(GetLogFolder()));
    ::unsetenv("XDG_DATA_HOME");
}

TEST(WorkFoldersTest, LogNameIsUtcWhateverTheZone) {
    ::setenv("TZ", "Asia/Shanghai", 1);
    // 2024-05-06 08:18:58 UTC
    const std::filesystem::path path = BuildLogFilePath(1714983538);
    EXPECT_EQ(path.filename(), "20240506081858.log");
    EXPECT_EQ(path.parent_path().filename(), "log");
    ::unsetenv("TZ");
}

TEST(WorkFoldersTest, DeleteFilesKeepsSubFolders) {
    ScopedTempFolder dir;
    std::ofstream(dir.path() / "0.pcm") << "x";
    std::ofstream(dir.path() / "copy.pcm") << "x";
    std::filesystem::create_directory(dir.path() / "keep");
    std::ofstream(dir.path() / "keep" / "inner") << "x";
    EXPECT_TRUE(DeleteFilesInFolder(dir.path()));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "0.pcm"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "copy.pcm"));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "keep" / "inner"));
    EXPECT_TRUE(DeleteFilesInFolder(dir.path() / "missing"));
}

TEST(WorkFoldersTest, FileSizeIsSixtyFourBit) {
    ScopedTempFolder dir;
    const auto big = dir.path() / "big.pcm";
    { std::ofstream(big) << ""; }
    std::filesystem::resize_file(big, 5'000'000'000LL);  // sparse: no disk used
    EXPECT_EQ(GetFileSize64(big), 5'000'000'000LL);
    EXPECT_EQ(GetFileSize64(dir.path() / "missing"), -1);
}

TEST(WorkFoldersTest, NameHelpers) {
    EXPECT_EQ(GetBaseName("/a/b.c.mp3"), "b.c");
    EXPECT_EQ(GetFolderOfPath("/a/b.c.mp3"), "/a/");
    EXPECT_EQ(NameUpToFirstDot("my.song.mp3"), "my");
    EXPECT_EQ(NameUpToFirstDot("..hidden.wav"), "hidden");
    EXPECT_EQ(NameUpToFirstDot("plain"), "plain");
}

}  // namespace
}  // namespace vt
