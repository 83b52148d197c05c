#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>

#include "base/PinnedFolder.h"
#include "base/WorkFolders.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestSupport.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

void MakeFolder(const fs::path& folder, mode_t mode) {
    fs::create_directories(folder);
    ASSERT_EQ(::chmod(folder.c_str(), mode), 0) << folder << ": " << std::strerror(errno);
}

// The way to a private folder: every folder on it root's or the user's, and none that another
// user could rename something in (writable by others and not sticky). A sticky shared folder
// such as /tmp may stand on the way and be a temporary folder's parent, but never be the
// folder the user folder is made in.
TEST(PinnedFolderTest, TheWayToAFolderIsCheckedFromTheTop) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& base)> plant;
        const char* folder;  // under base
        SharedFolder last;
        const char* refusal;  // in the message; empty: it opens
        bool needsRoot = false;
    };
    const Case cases[] = {
        {"private folders, the last one made", [](const fs::path& b) { MakeFolder(b / "home", 0755); }, "home/new",
         SharedFolder::Refused, ""},
        {"a folder others may write", [](const fs::path& b) { MakeFolder(b / "srv", 0777); }, "srv",
         SharedFolder::StickyAllowed, "srv: it is writable by other users"},
        {"a folder others may write, on the way",
         [](const fs::path& b) {
             MakeFolder(b / "srv", 0777);
             MakeFolder(b / "srv" / "share", 0700);
         },
         "srv/share", SharedFolder::Refused, "srv: it is writable by other users"},
        {"a folder its group may write", [](const fs::path& b) { MakeFolder(b / "team", 0770); }, "team",
         SharedFolder::StickyAllowed, "team: it is writable by other users"},
        {"a sticky shared folder as a temporary folder's parent", [](const fs::path& b) { MakeFolder(b / "tmp", 01777); },
         "tmp", SharedFolder::StickyAllowed, ""},
        {"a sticky shared folder as the user folder's parent", [](const fs::path& b) { MakeFolder(b / "tmp", 01777); },
         "tmp", SharedFolder::Refused, "tmp: it is writable by other users"},
        {"a sticky shared folder on the way",
         [](const fs::path& b) {
             MakeFolder(b / "tmp", 01777);
             MakeFolder(b / "tmp" / "mine", 0700);
         },
         "tmp/mine/share", SharedFolder::Refused, ""},
        {"a link to a private folder: the folder it leads to is checked",
         [](const fs::path& b) {
             MakeFolder(b / "real", 0700);
             fs::create_directory_symlink(b / "real", b / "link");
         },
         "link/share", SharedFolder::Refused, ""},
        {"a link into a folder others may write",
         [](const fs::path& b) {
             MakeFolder(b / "srv" / "share", 0700);
             ASSERT_EQ(::chmod((b / "srv").c_str(), 0777), 0);
             fs::create_directory_symlink(b / "srv" / "share", b / "link");
         },
         "link", SharedFolder::Refused, "srv: it is writable by other users"},
        {"another user's folder on the way",
         [](const fs::path& b) {
             MakeFolder(b / "other", 0755);
             ASSERT_EQ(::chown((b / "other").c_str(), 65534, 65534), 0) << std::strerror(errno);
         },
         "other", SharedFolder::StickyAllowed, "other: it belongs to another user", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && ::geteuid() != 0) {
            std::cout << "skipped (needs root to give a folder away): " << c.what << '\n';
            continue;
        }
        ScopedTempFolder base("vt-pinned");
        c.plant(base.path());
        UniqueFd opened;
        const Status status = OpenCheckedPath(base.path() / c.folder, c.last, true, opened);
        if (*c.refusal) {
            EXPECT_FALSE(status);
            EXPECT_FALSE(opened.valid());
            EXPECT_NE(status.message().find(c.refusal), std::string::npos) << status.message();
        } else {
            ASSERT_TRUE(status) << status.message();
            struct stat held {};
            struct stat named {};
            ASSERT_EQ(::fstat(opened.get(), &held), 0);
            ASSERT_EQ(::stat((base.path() / c.folder).c_str(), &named), 0);
            EXPECT_EQ(held.st_ino, named.st_ino) << "the folder held is the one named";
        }
    }
}

// The user folder is renamed away and a link to a victim's folder put in its place while the
// editor runs: its housekeeping goes through the held folder and never reaches the victim.
TEST(PinnedFolderTest, ASwapAboveTheHeldFolderRedirectsNothing) {
    ScopedTempFolder base("vt-pinned-swap");
    const fs::path data = base.path() / "share";
    const fs::path victim = base.path() / "victim";
    fs::create_directories(victim);
    for (const char* name : {"a.flac", "b.flac", "0.pcm"}) std::ofstream(victim / name) << "the victim's " << name;
    test::ScopedEnv dataHome("XDG_DATA_HOME", data.string());
    ASSERT_TRUE(InitUserFolders());
    const fs::path temp = AnchoredTempFolder();
    ASSERT_FALSE(temp.empty());
    std::ofstream(temp / "1.pcm") << "working audio";

    fs::rename(data / "Vellumtone", data / "moved");
    fs::create_directory_symlink(victim, data / "Vellumtone");

    std::ofstream(temp / "2.pcm") << "written after the swap";
    RemoveFilesInFolder(temp, [](const std::string& name) { return name == "2.pcm"; });
    EXPECT_TRUE(fs::exists(data / "moved" / "temp" / "2.pcm"));
    EXPECT_FALSE(fs::exists(data / "moved" / "temp" / "1.pcm"));
    EXPECT_FALSE(fs::exists(victim / "2.pcm"));
    for (const char* name : {"a.flac", "b.flac", "0.pcm"}) EXPECT_TRUE(fs::exists(victim / name)) << name;
    // Messages name the folder the user knows, never the descriptor's path.
    EXPECT_EQ(ShownPath(temp / "3.pcm"), (data / "Vellumtone" / "temp" / "3.pcm").string());
}

// A user folder in a folder another user may write (the issue of a shared XDG_DATA_HOME) is
// refused before anything is made or removed, for a real second user as well.
TEST(PinnedFolderTest, AUserFolderInASharedFolderIsRefusedForAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
    ScopedTempFolder base("vt-pinned-user");
    ASSERT_EQ(::chmod(base.path().c_str(), 0755), 0);
    const fs::path shared = base.path() / "srv";
    MakeFolder(shared, 0777);
    MakeFolder(base.path() / "victim", 0755);
    std::ofstream(base.path() / "victim" / "song.flac") << "the victim's";
    // Another user already put the link where the user folder would be made.
    fs::create_directory_symlink(base.path() / "victim", shared / "Vellumtone");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setresgid(4242, 4242, 4242) != 0 || ::setresuid(4242, 4242, 4242) != 0) ::_exit(3);
        ::setenv("XDG_DATA_HOME", shared.c_str(), 1);
        const Status status = InitUserFolders();
        DeleteFilesInFolder(GetTempFolder());
        if (status) ::_exit(1);
        ::_exit(status.message().find("srv: it is writable by other users") != std::string::npos ? 0 : 2);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: accepted, 2: another reason, 3: could not become the user";
    EXPECT_TRUE(fs::exists(base.path() / "victim" / "song.flac"));
}

// log/ follows the rules of every other folder: a link there is refused and nothing is made
// through it; one others may enter is made private.
TEST(PinnedFolderTest, TheLogFolderIsNeverALinkAndAlwaysPrivate) {
    ScopedTempFolder base("vt-pinned-log");
    const fs::path data = base.path() / "share";
    const fs::path elsewhere = base.path() / "elsewhere";
    fs::create_directories(elsewhere);
    test::ScopedEnv dataHome("XDG_DATA_HOME", data.string());
    ASSERT_TRUE(InitUserFolders());

    fs::create_directory_symlink(elsewhere, data / "Vellumtone" / "log");
    const Status linked = OpenLogFolder();
    EXPECT_FALSE(linked);
    EXPECT_NE(linked.message().find("log: it is a symbolic link"), std::string::npos) << linked.message();
    EXPECT_TRUE(AnchoredLogFolder().empty());
    EXPECT_TRUE(fs::is_empty(elsewhere));

    fs::remove(data / "Vellumtone" / "log");
    MakeFolder(data / "Vellumtone" / "log", 0777);
    ASSERT_TRUE(OpenLogFolder());
    struct stat st {};
    ASSERT_EQ(::stat((data / "Vellumtone" / "log").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    std::ofstream(AnchoredLogFolder() / "x.log") << "kept";
    EXPECT_TRUE(fs::exists(data / "Vellumtone" / "log" / "x.log"));
}

// A folder is removed with everything in it, and a link in it goes as a link.
TEST(PinnedFolderTest, RemovingATreeNeverFollowsALink) {
    ScopedTempFolder base("vt-pinned-tree");
    const fs::path tree = base.path() / "tree";
    fs::create_directories(tree / "inner" / "deeper");
    fs::create_directories(base.path() / "elsewhere");
    std::ofstream(base.path() / "elsewhere" / "keep") << "x";
    std::ofstream(tree / "inner" / "deeper" / "f") << "x";
    fs::create_directory_symlink(base.path() / "elsewhere", tree / "inner" / "link");
    const UniqueFd parent(::open(base.path().c_str(), O_RDONLY | O_DIRECTORY));
    EXPECT_TRUE(RemoveTreeAt(parent.get(), "tree"));
    EXPECT_FALSE(fs::exists(tree));
    EXPECT_TRUE(fs::exists(base.path() / "elsewhere" / "keep"));
}

}  // namespace
}  // namespace vt
