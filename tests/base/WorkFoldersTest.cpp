/*
 * Exercises the user, temp and log folders on a real file system: where the paths resolve from the
 * environment, which layouts the start refuses, what modes it leaves, and what emptying a folder
 * may remove. Most of the checks build a scratch tree, then call the helpers and look at the disk.
 * The environment and the umask belong to the whole process, so the tests that change them put
 * them back or clear them for whatever runs next.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>

#include "base/FileHelpers.h"
#include "base/WorkFolders.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestSupport.h"

namespace vt {
namespace {

TEST(WorkFoldersTest, FoldersFollowXdgDataHome) {
    ScopedTempFolder home;
    ::setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    // The trailing "" makes the expected path end in a separator. Path comparison sees that as an
    // extra empty element, so a result without the final slash would not be equal.
    EXPECT_EQ(GetUserRootFolder(), home.path() / "Vellumtone" / "");
    EXPECT_EQ(GetTempFolder(), home.path() / "Vellumtone" / "temp" / "");
    ASSERT_TRUE(InitUserFolders());
    EXPECT_TRUE(std::filesystem::is_directory(GetTempFolder()));
    // InitUserFolders makes the temp folder but leaves the log folder unmade.
    EXPECT_FALSE(std::filesystem::exists(GetLogFolder()));
    ::unsetenv("XDG_DATA_HOME");
}

namespace fs = std::filesystem;

// Mode bits of a path itself (a link is not followed).
unsigned ModeOf(const fs::path& path) {
    // A path that cannot be read gives 0, which no caller expects, so a missing folder fails the
    // mode checks. The mask 07777 keeps the sticky and set-id bits, so 01777 is not mistaken for
    // 0777.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Another user's reach into the user folder: a link planted where a folder belongs, a folder
// of another user, a folder others may enter. Each is refused or closed before anything in it
// is used, and nothing outside the user folder is ever deleted.
TEST(WorkFoldersTest, TheUserFolderIsPrivateAndNeverFollowedThroughALink) {
    // A fixed umask of 022 gives new folders 0755 by default. The 0700 expected below must then
    // come from InitUserFolders itself and not from a strict umask in the caller's shell.
    const mode_t oldMask = ::umask(022);
    struct Case {
        const char* what;
        // Runs before InitUserFolders. `elsewhere` already exists and holds a file, while `data`
        // does not exist yet, so a row that needs it makes it.
        std::function<void(const fs::path& data, const fs::path& elsewhere)> plant;
        const char* refusal;  // in InitUserFolders' message; empty: it succeeds
        bool needsRoot = false;
    };
    const Case cases[] = {
        {"a new account", [](const fs::path&, const fs::path&) {}, ""},
        {"folders an older version made under umask 022",
         [](const fs::path& data, const fs::path&) {
             // These folders start open to others and must end at 0700, so the start has to
             // tighten folders that exist as well as make new ones.
             fs::create_directories(data / "Vellumtone" / "temp");
             fs::permissions(data / "Vellumtone", fs::perms(0755));
             fs::permissions(data / "Vellumtone" / "temp", fs::perms(0755));
         },
         ""},
        {"the temp folder is a link to a music folder",
         [](const fs::path& data, const fs::path& elsewhere) {
             // The parent is a real folder here, so only the last step of the path is a link. This
             // shows that the temp folder is checked on its own and not just the folder above it.
             fs::create_directories(data / "Vellumtone");
             fs::create_directory_symlink(elsewhere, data / "Vellumtone" / "temp");
         },
         "temp: it is a symbolic link"},
        {"the user folder is a link",
         [](const fs::path& data, const fs::path& elsewhere) {
             fs::create_directories(data);
             fs::create_directory_symlink(elsewhere, data / "Vellumtone");
         },
         "Vellumtone: it is a symbolic link"},
        {"the data home is a folder others may write",
         [](const fs::path& data, const fs::path&) {
             fs::create_directories(data);
             // The mode is set in a separate step because the umask would cut 0777 down to 0755
             // when the folder is made.
             fs::permissions(data, fs::perms(0777));
         },
         "data: it is writable by other users"},
        {"the data home is a shared sticky folder such as /tmp",
         [](const fs::path& data, const fs::path&) {
             fs::create_directories(data);
             fs::permissions(data, fs::perms(01777));
         },
         "data: it is writable by other users"},
        {"the temp folder belongs to another user",
         [](const fs::path& data, const fs::path&) {
             fs::create_directories(data / "Vellumtone" / "temp");
             // ASSERT_EQ returns from this lambda only, which is allowed because the lambda
             // returns void.
             ASSERT_EQ(::chown((data / "Vellumtone" / "temp").c_str(), 65534, 65534), 0) << std::strerror(errno);
         },
         "temp: it belongs to another user", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only this row is passed over without root; the other rows still run.
        if (c.needsRoot && ::geteuid() != 0) {
            std::cout << "skipped (needs root to give a folder away): " << c.what << '\n';
            continue;
        }
        // Each row gets a fresh tree, so nothing planted by one row reaches the next.
        ScopedTempFolder base;
        const fs::path data = base.path() / "data";
        const fs::path music = base.path() / "music";
        fs::create_directory(music);
        // The unnamed stream is closed at the end of the statement, so the file is complete on
        // disk before the start runs.
        std::ofstream(music / "song.flac") << "the user's own file";
        test::ScopedEnv dataHome("XDG_DATA_HOME", data.string());
        c.plant(data, music);

        const Status status = InitUserFolders();
        // An empty refusal begins with the terminating zero, so this branch is taken only by rows
        // that name a message.
        if (*c.refusal) {
            EXPECT_FALSE(status);
            // Matching a part of the message leaves out the random scratch path but still ties the
            // reason to the folder at fault, as in "temp: it is a symbolic link".
            EXPECT_NE(status.message().find(c.refusal), std::string::npos) << status.message();
        } else {
            ASSERT_TRUE(status) << status.message();
            EXPECT_EQ(ModeOf(data / "Vellumtone"), 0700u);
            EXPECT_EQ(ModeOf(data / "Vellumtone" / "temp"), 0700u);
        }
        // Whatever the start decides, emptying the temp folder touches nothing elsewhere.
        DeleteFilesInFolder(GetTempFolder());
        // The predicate picks the names to keep, so false for every name asks for the fullest
        // removal. In the row with the linked temp folder, the trailing slash of the path leads
        // into the music folder, where a plain listing would find song.flac.
        RemoveFilesInFolder(GetTempFolder(), [](const std::string&) { return false; });
        EXPECT_TRUE(fs::exists(music / "song.flac"));
    }
    ::umask(oldMask);
}

// Under umask 022 the working audio is made 0644; another user still cannot read it, because
// the folders on the way are the user's alone.
TEST(WorkFoldersTest, AnotherUserCannotReadTheWorkingAudio) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
    const mode_t oldMask = ::umask(022);
    ScopedTempFolder base;
    // Both this folder and `share` are opened to others on purpose. If either were closed, the
    // second user would be stopped there and the test would pass without the user folder being
    // private.
    fs::permissions(base.path(), fs::perms(0755));  // a home folder others may pass through
    const fs::path data = base.path() / "share";
    fs::create_directory(data);
    fs::permissions(data, fs::perms(0755));
    test::ScopedEnv dataHome("XDG_DATA_HOME", data.string());
    ASSERT_TRUE(InitUserFolders());
    const fs::path audio = GetTempFolder() / "0.pcm";
    std::ofstream(audio) << "the user's audio";
    ::umask(oldMask);
    // 0666 less the umask 022 is 0644, so the file's own mode lets others read it. Only the
    // folders above it can cause the refusal.
    ASSERT_EQ(ModeOf(audio), 0644u);

    // Giving up root cannot be undone, so it happens in a child and the test process keeps its
    // rights.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The groups are dropped before the user id, because after setuid the process may no longer
    // change them. The child leaves through _exit, so it does not run the destructors that would
    // delete the parent's scratch folder.
    if (child == 0) {
        // Another local user: it may not open the file, nor list the folder.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        const int fd = ::open(audio.c_str(), O_RDONLY);
        const int dir = ::open(GetTempFolder().c_str(), O_RDONLY | O_DIRECTORY);
        ::_exit(fd < 0 && errno == EACCES && dir < 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The exit code has a meaning only if the child ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the other user read the working audio, 3: could not become it";
}

// Without HOME the home folder comes from the password database, never a shared place.
TEST(WorkFoldersTest, WithoutHomeTheUserFolderIsInThePasswordDatabasesHome) {
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    const char* oldHome = std::getenv("HOME");
    // The value is copied because the pointer from getenv may not outlive the unsetenv below.
    const std::string keptHome = oldHome ? oldHome : "";
    ::unsetenv("HOME");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(GetUserRootFolder(), fs::path(entry->pw_dir) / ".local/share/Vellumtone" / "");
    // rfind with position 0 can match only at the start, so npos means the path does not begin
    // with /tmp/.
    EXPECT_EQ(GetTempFolder().string().rfind("/tmp/", 0), std::string::npos) << GetTempFolder();
    if (oldHome) ::setenv("HOME", keptHome.c_str(), 1);
}

// Entries that are links are removed as links; what they point to stays.
TEST(WorkFoldersTest, EmptyingAFolderRemovesLinksNotTheirTargets) {
    ScopedTempFolder dir;
    ScopedTempFolder elsewhere;
    std::ofstream(elsewhere.path() / "precious") << "x";
    fs::create_symlink(elsewhere.path() / "precious", dir.path() / "0.pcm");
    fs::create_directory_symlink(elsewhere.path(), dir.path() / "linked-folder");
    std::ofstream(dir.path() / "journal") << "x";
    RemoveFilesInFolder(dir.path(), [](const std::string& name) { return name == "journal"; });
    // is_symlink looks at the link itself. exists would follow it and also give false for a
    // dangling link whose target had been deleted, which is the very mistake looked for here.
    EXPECT_FALSE(fs::is_symlink(dir.path() / "0.pcm"));
    EXPECT_FALSE(fs::is_symlink(dir.path() / "linked-folder"));
    EXPECT_TRUE(fs::exists(dir.path() / "journal"));
    EXPECT_TRUE(fs::exists(elsewhere.path() / "precious"));
}

TEST(WorkFoldersTest, LogNameIsUtcWhateverTheZone) {
    ::setenv("TZ", "Asia/Shanghai", 1);
    // 2024-05-06 08:18:58 UTC
    const std::filesystem::path path = BuildLogFilePath(1714983538);
    // Shanghai is eight hours ahead of UTC, so a name made from local time would read
    // 20240506161858.log.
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
    // A folder that is not there counts as already emptied, not as a failure.
    EXPECT_TRUE(DeleteFilesInFolder(dir.path() / "missing"));
}

TEST(WorkFoldersTest, FileSizeIsSixtyFourBit) {
    ScopedTempFolder dir;
    const auto big = dir.path() / "big.pcm";
    { std::ofstream(big) << ""; }
    // The size is above 2^32, so a 32-bit count would wrap to 705032704 and fail the check below.
    std::filesystem::resize_file(big, 5'000'000'000LL);  // sparse: no disk used
    EXPECT_EQ(GetFileSize64(big), 5'000'000'000LL);
    // A failure gives -1, since 0 is a size a real file can have.
    EXPECT_EQ(GetFileSize64(dir.path() / "missing"), -1);
}

// GetBaseName cuts at the last dot and NameUpToFirstDot at the first one after any leading dots,
// so "..hidden.wav" gives "hidden" and not an empty name.
TEST(WorkFoldersTest, NameHelpers) {
    EXPECT_EQ(GetBaseName("/a/b.c.mp3"), "b.c");
    EXPECT_EQ(GetFolderOfPath("/a/b.c.mp3"), "/a/");
    EXPECT_EQ(NameUpToFirstDot("my.song.mp3"), "my");
    EXPECT_EQ(NameUpToFirstDot("..hidden.wav"), "hidden");
    EXPECT_EQ(NameUpToFirstDot("plain"), "plain");
}

}  // namespace
}  // namespace vt
