#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <atomic>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/TempFileNames.h"
#include "base/TempWriteFile.h"
#include "base/UniqueFd.h"
#include "base/Utf8Text.h"
#include "base/WriteFaults.h"
#include "tests/support/TestSupport.h"

// Every call of umask in this program comes here and is counted: the umask is one value for
// all threads, so a writer that sets it, even for a moment, can leave it wrong for another.
namespace {
std::atomic<int> g_umaskCalls{0};
}
extern "C" mode_t umask(mode_t mask) {
    g_umaskCalls.fetch_add(1);
    return static_cast<mode_t>(::syscall(SYS_umask, mask));
}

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
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        TempWriteFile file;
        if (!file.Open(target)) ::_exit(10);
        std::vector<char> block(65536, 'x');
        file.Write(block.data(), block.size());
        ::_exit(file.Commit() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(FileCount(dir.path()), 0u);
}

// Files are written unnamed where the file system allows, else under a temporary name.
struct WriteMode {
    const char* name;
    bool unnamedRefused;
};
const WriteMode kModes[] = {{"unnamed file", false}, {"named temporary file", true}};

TEST(TempWriteFileTest, FileGetsThePlainCreateModeAndTheUmaskStaysAlone) {
    const auto saved = static_cast<mode_t>(::syscall(SYS_umask, 027));
    for (const WriteMode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        if (mode.unnamedRefused) write_faults::RefuseUnnamedFiles();
        ScopedTempFolder dir;
        const auto target = dir.path() / "out.mp3";
        g_umaskCalls = 0;
        TempWriteFile file;
        ASSERT_TRUE(file.Open(target));
        ASSERT_TRUE(file.Write("abcd", 4));
        ASSERT_TRUE(file.Commit());
        write_faults::Disarm();
        EXPECT_EQ(g_umaskCalls.load(), 0);
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(test::ReadText(target), "abcd");
        EXPECT_EQ(FileCount(dir.path()), 1u);
    }
    ::syscall(SYS_umask, saved);
}

// A commit over an existing file replaces it whole in both modes and leaves nothing beside it.
TEST(TempWriteFileTest, CommitReplacesAnExistingTarget) {
    for (const WriteMode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        if (mode.unnamedRefused) write_faults::RefuseUnnamedFiles();
        ScopedTempFolder dir;
        const auto target = dir.path() / "1.pcm";
        std::ofstream(target) << "an older and longer file";
        TempWriteFile file;
        ASSERT_TRUE(file.Open(target));
        ASSERT_TRUE(file.Write("new", 3));
        EXPECT_EQ(test::ReadText(target), "an older and longer file");
        ASSERT_TRUE(file.Commit());
        write_faults::Disarm();
        EXPECT_EQ(test::ReadText(target), "new");
        EXPECT_EQ(FileCount(dir.path()), 1u);
    }
}

// A target name near NAME_MAX, in ASCII and in three-byte characters that the hidden name's cut
// falls into (one of the three prefixes puts it mid-character, whatever the pid's length): the
// hidden name is shortened to fit, stays valid UTF-8 and is still known as ours; the target
// keeps its whole name.
TEST(TempWriteFileTest, ALongNameIsWrittenWholeThroughAShortenedHiddenName) {
    std::string han;
    for (int i = 0; i < 83; ++i) han += "\xe6\x97\xa5";
    const std::string names[] = {std::string(246, 'n') + ".mp3", han, "a" + han, "ab" + han};
    for (const WriteMode& mode : kModes) {
        for (const std::string& name : names) {
            SCOPED_TRACE(std::string(mode.name) + ", " + std::to_string(name.size()) + " bytes");
            if (mode.unnamedRefused) write_faults::RefuseUnnamedFiles();
            ScopedTempFolder dir;
            TempWriteFile file;
            const Status opened = file.Open(dir.path() / name);
            write_faults::Disarm();
            ASSERT_TRUE(opened) << opened.message();
            ASSERT_TRUE(file.Write("tune", 4));
            EXPECT_EQ(FileCount(dir.path()), mode.unnamedRefused ? 1u : 0u);
            for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
                const std::string hidden = entry.path().filename().string();
                EXPECT_LE(hidden.size(), std::size_t{NAME_MAX});
                EXPECT_TRUE(IsValidUtf8(hidden)) << hidden;
                EXPECT_EQ(TempNameWriter(hidden), ::getpid()) << hidden;
                EXPECT_EQ(name.compare(0, 8, hidden, 1, 8), 0) << hidden;
            }
            ASSERT_TRUE(file.Commit());
            EXPECT_EQ(test::ReadText(dir.path() / name), "tune");
            EXPECT_EQ(FileCount(dir.path()), 1u);
        }
    }
}

// The writer is killed in the middle of its file. Written unnamed, nothing remains; written
// under a temporary name, the leftover goes when the folder is next written, while another
// writer's file in progress and other hidden files stay.
// Writers racing for one name, with unnamed files and with named temporary files: each takes
// a name of its own (the first free counter) and no file is replaced or lost.
TEST(TempWriteFileTest, CommitWithoutReplacingNeverReplacesEvenWhenWritersRace) {
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed files" : "named temporary files");
        ScopedTempFolder folder("vt-noreplace");
        const std::filesystem::path target = folder.path() / "take.mp3";
        std::ofstream(target) << "already there";
        const auto nameFor = [&](int n) {
            return n == 1 ? target : folder.path() / ("take-" + std::to_string(n) + ".mp3");
        };
        if (!unnamed) write_faults::RefuseUnnamedFiles();
        constexpr int kWriters = 8;
        std::vector<std::filesystem::path> placed(kWriters);
        std::vector<Status> results(kWriters);
        {
            std::vector<std::jthread> writers;
            for (int i = 0; i < kWriters; ++i) {
                writers.emplace_back([&, i] {
                    TempWriteFile file;
                    results[i] = file.Open(target);
                    if (!results[i]) return;
                    const std::string text = "writer " + std::to_string(i);
                    file.Write(text.data(), text.size());
                    results[i] = file.CommitWithoutReplacing(nameFor, placed[i]);
                });
            }
        }
        write_faults::Disarm();
        for (int i = 0; i < kWriters; ++i) {
            ASSERT_TRUE(results[i]) << results[i].message();
            EXPECT_EQ(test::ReadText(placed[i]), "writer " + std::to_string(i));
        }
        EXPECT_EQ(test::ReadText(target), "already there");
        EXPECT_EQ(FileCount(folder.path()), static_cast<std::size_t>(kWriters + 1));
        // A planted link at a name is a taken name too: it is neither followed nor replaced.
        std::filesystem::create_symlink(folder.path() / "elsewhere", folder.path() / "take-10.mp3");
        TempWriteFile file;
        ASSERT_TRUE(file.Open(target));
        std::filesystem::path at;
        ASSERT_TRUE(file.CommitWithoutReplacing(nameFor, at));
        EXPECT_EQ(at, folder.path() / "take-11.mp3");
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "elsewhere"));
    }
}

TEST(TempWriteFileTest, KilledWriterLeavesNothingOnceTheFolderIsWrittenAgain) {
    for (const WriteMode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        ScopedTempFolder dir;
        std::ofstream(dir.path() / ".hidden") << "the user's";
        std::ofstream(dir.path() / ".out.mp3.vt-1-abc") << "not of our pattern";
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (mode.unnamedRefused) write_faults::RefuseUnnamedFiles();
            TempWriteFile file;
            if (!file.Open(dir.path() / "out.mp3") || !file.Write("part of a song", 14)) ::_exit(1);
            ::raise(SIGKILL);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(FileCount(dir.path()), mode.unnamedRefused ? 3u : 2u);

        // A file of the pattern whose writer is gone but which a process still holds locked
        // (a writer in another pid namespace, say) stays too.
        const std::string heldName = ".held.mp3.vt-" + std::to_string(child) + "-Abc123";
        UniqueFd held(::open((dir.path() / heldName).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        ASSERT_EQ(::flock(held.get(), LOCK_EX), 0);

        if (mode.unnamedRefused) write_faults::RefuseUnnamedFiles();
        TempWriteFile inProgress;
        ASSERT_TRUE(inProgress.Open(dir.path() / "other.mp3"));
        TempWriteFile next;
        ASSERT_TRUE(next.Open(dir.path() / "next.mp3"));
        ASSERT_TRUE(next.Commit());
        write_faults::Disarm();
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            const std::string name = entry.path().filename().string();
            if (TempNameWriter(name) == 0) {
                names.push_back(name);
            } else if (name != heldName) {
                EXPECT_EQ(TempNameWriter(name), ::getpid()) << "a crashed writer's file is left: " << name;
            }
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{".hidden", ".out.mp3.vt-1-abc", "next.mp3"}));
        EXPECT_TRUE(std::filesystem::exists(dir.path() / heldName)) << "a locked file was taken for a leftover";
        ASSERT_TRUE(inProgress.Commit());
        EXPECT_TRUE(std::filesystem::exists(dir.path() / "other.mp3"));
    }
}

}  // namespace
}  // namespace vt
