/*
 * Checks what a TempWriteFile leaves in its folder after a commit, after being dropped without
 * one, and after a write that cannot complete. Each test works in its own temporary folder and
 * checks the number of entries as well as the target, so a leftover under another name is noticed
 * too.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <vector>

#include "app/TempWriteFile.h"
#include "tests/support/TestSupport.h"

namespace vt {
namespace {

std::size_t FileCount(const std::filesystem::path& dir) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

TEST(TempWriteFileTest, AppearsOnlyOnCommit) {
    ScopedTempFolder dir;
    const auto target = dir.path() / "1.pcm";
    TempWriteFile file;
    ASSERT_TRUE(file.Open(target));
    ASSERT_TRUE(file.Write("abcd", 4));
    EXPECT_FALSE(std::filesystem::exists(target));
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(test::ReadText(target), "abcd");
    EXPECT_EQ(FileCount(dir.path()), 1u);
}

TEST(TempWriteFileTest, AbandonedFileLeavesNothingAndKeepsTheTarget) {
    ScopedTempFolder dir;
    const auto target = dir.path() / "out.mp3";
    std::ofstream(target) << "old";
    {
        TempWriteFile file;
        ASSERT_TRUE(file.Open(target));
        file.Write("new", 3);
    }
    EXPECT_EQ(test::ReadText(target), "old");
    EXPECT_EQ(FileCount(dir.path()), 1u);
}

TEST(TempWriteFileTest, FullDiskFailsTheCommitAndRemovesThePart) {
    ScopedTempFolder dir;
    const auto target = dir.path() / "big.pcm";
    // The size limit holds for a whole process, so a child takes it and the test runner keeps
    // writing freely.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal would kill the child; ignored, the oversized write returns an
        // error instead.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        TempWriteFile file;
        if (!file.Open(target)) ::_exit(10);
        std::vector<char> block(65536, 'x');
        // The result is dropped on purpose: 65536 bytes cannot fit under the 4096 limit, and
        // Commit has to report that by itself.
        file.Write(block.data(), block.size());
        ::_exit(file.Commit() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(FileCount(dir.path()), 0u);
}

}  // namespace
}  // namespace vt
