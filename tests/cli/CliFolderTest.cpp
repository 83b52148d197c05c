// vellumtone-cli's working folder: made only where no other user can reach it, removed when
// the run is stopped by a signal, and swept at the next start when a killed run left it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "base/ScopedTempFolder.h"
#include "tests/support/TestSupport.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

// The working folders of the CLI in `tmp`.
std::vector<fs::path> WorkFoldersIn(const fs::path& tmp) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(tmp, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().rfind("vellumtone-cli-", 0) == 0) found.push_back(it->path());
    }
    return found;
}

// Runs `body` in a forked copy of this process as `user`; its exit code, 3 when it could not
// become the user.
int RunForkedAs(uid_t user, const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setresgid(user, user, user) != 0 || ::setresuid(user, user, user) != 0) ::_exit(3);
        ::_exit(body());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A run of the CLI in the background, with TMPDIR set, optionally as another user.
class CliRun {
public:
    CliRun(const fs::path& tmp, const std::vector<std::string>& args, uid_t asUser = 0) {
        // Opened before the fork and run through its descriptor: the other user need not be
        // able to reach the build folder (a checkout under /root, say).
        const std::string cli = (test::BinFolder() / "vellumtone-cli").string();
        const int program = ::open(cli.c_str(), O_RDONLY | O_CLOEXEC);
        pid_ = ::fork();
        if (pid_ != 0) {
            if (program >= 0) ::close(program);
            return;
        }
        ::setenv("TMPDIR", tmp.c_str(), 1);
        if (asUser != 0 && (::setresgid(asUser, asUser, asUser) != 0 || ::setresuid(asUser, asUser, asUser) != 0)) {
            ::_exit(97);
        }
        std::vector<char*> argv{const_cast<char*>(cli.c_str())};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execveat(program, "", argv.data(), environ, AT_EMPTY_PATH);
        ::_exit(98);
    }
    ~CliRun() {
        if (pid_ > 0 && !waited_) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
    }
    CliRun(const CliRun&) = delete;
    CliRun& operator=(const CliRun&) = delete;

    pid_t pid() const { return pid_; }
    int Wait() {
        if (waited_) return status_;
        while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
        }
        waited_ = true;
        return status_;
    }
    // The run's working folder once it holds the imported audio (a folder other than `other`);
    // empty when the run ended first.
    fs::path WaitUntilWorking(const fs::path& tmp, const fs::path& other = {}) {
        for (int i = 0; i < 3000; ++i) {
            for (const fs::path& folder : WorkFoldersIn(tmp)) {
                std::error_code ec;
                if (folder != other && fs::exists(folder / "0.pcm", ec)) return folder;
            }
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = status;
                waited_ = true;
                return {};
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }

private:
    pid_t pid_ = -1;
    int status_ = 0;
    bool waited_ = false;
};

class CliFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.valid());
        fs::create_directory(tmp_);
        // A minute of audio and edits that go on long after it is imported.
        ASSERT_TRUE(test::MakeTone(input_, 8000, 1, 60.0));
        longSteps_ = {input_.string(), "all"};
        for (int i = 0; i < 20000; ++i) {
            longSteps_.push_back("fade-in");
            longSteps_.push_back("undo");
        }
    }

    ScopedTempFolder dir_{"vt-cli-folder"};
    fs::path tmp_ = dir_.path() / "tmp";
    fs::path input_ = dir_.path() / "tone.wav";
    std::vector<std::string> longSteps_;
};

TEST_F(CliFolderTest, AStopSignalMidStepEndsTheRunWithoutLeavingItsFolder) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        CliRun run(tmp_, longSteps_);
        ASSERT_FALSE(run.WaitUntilWorking(tmp_).empty()) << "the run ended before it was stopped";
        ASSERT_EQ(::kill(run.pid(), signal), 0);
        const int status = run.Wait();
        ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself, without its cleanup";
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
        EXPECT_TRUE(WorkFoldersIn(tmp_).empty());
        EXPECT_TRUE(fs::is_empty(tmp_));
    }
}

TEST_F(CliFolderTest, AFolderLeftByAKilledRunIsSweptButALiveRunsIsNot) {
    CliRun killed(tmp_, longSteps_);
    const fs::path left = killed.WaitUntilWorking(tmp_);
    ASSERT_FALSE(left.empty());
    ::kill(killed.pid(), SIGKILL);
    killed.Wait();
    ASSERT_TRUE(fs::exists(left)) << "SIGKILL leaves no chance to clean up";

    // Beside it: a start's folder killed before it was named, and what is not the user's own
    // folder of the pattern: a link to another folder, another user's folder.
    const fs::path unnamed = tmp_ / ".vellumtone-cli-AbC123.new";
    fs::create_directory(unnamed);
    const fs::path elsewhere = dir_.path() / "elsewhere";
    fs::create_directory(elsewhere);
    std::ofstream(elsewhere / "keep") << "x";
    fs::create_directory_symlink(elsewhere, tmp_ / "vellumtone-cli-link00");
    const bool root = ::geteuid() == 0;
    if (root) {
        fs::create_directory(tmp_ / "vellumtone-cli-other1");
        ASSERT_EQ(::chown((tmp_ / "vellumtone-cli-other1").c_str(), 65534, 65534), 0);
    }

    CliRun live(tmp_, longSteps_);
    const fs::path liveFolder = live.WaitUntilWorking(tmp_, left);
    ASSERT_FALSE(liveFolder.empty());
    EXPECT_FALSE(fs::exists(left)) << "the killed run's folder was not swept";
    EXPECT_FALSE(fs::exists(unnamed)) << "the unnamed folder was not swept";
    EXPECT_TRUE(fs::is_symlink(tmp_ / "vellumtone-cli-link00"));
    EXPECT_TRUE(fs::exists(elsewhere / "keep"));
    if (root) {
        EXPECT_TRUE(fs::exists(tmp_ / "vellumtone-cli-other1")) << "another user's folder was swept";
    }
    fs::remove(tmp_ / "vellumtone-cli-link00");
    fs::remove(tmp_ / "vellumtone-cli-other1");

    // Another start while that run works leaves its folder alone.
    std::string out;
    ASSERT_EQ(test::RunCommand("TMPDIR=" + test::ShellQuote(tmp_.string()) + " " +
                                   test::ShellQuote((test::BinFolder() / "vellumtone-cli").string()) + " " +
                                   test::ShellQuote(input_.string()) + " info",
                               &out),
              0)
        << out;
    EXPECT_TRUE(fs::exists(liveFolder / "0.pcm")) << "the live run's folder was swept";
    ASSERT_EQ(::kill(live.pid(), SIGTERM), 0);
    const int status = live.Wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    EXPECT_TRUE(fs::is_empty(tmp_));
}

// Where the working folder may be made: not in a $TMPDIR another user may write unless it is
// sticky, and there the other user cannot move the run's folder away under it.
TEST_F(CliFolderTest, TheWorkingFolderIsMadeOnlyWhereNoOtherUserCanMoveIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as two other users";
    constexpr uid_t kUser = 4242;
    constexpr uid_t kOther = 65534;
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(input_.c_str(), 0644), 0);
    const fs::path out = dir_.path() / "out";
    fs::create_directory(out);
    ASSERT_EQ(::chown(out.c_str(), kUser, kUser), 0);

    ASSERT_EQ(::chmod(tmp_.c_str(), 0777), 0);
    {
        CliRun refused(tmp_, {input_.string(), "info"}, kUser);
        const int status = refused.Wait();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_TRUE(fs::is_empty(tmp_)) << "a refused run made something";
    }

    ASSERT_EQ(::chmod(tmp_.c_str(), 01777), 0);
    std::vector<std::string> steps = longSteps_;
    steps.resize(2 + 400);
    steps.push_back("pcm");
    steps.push_back((out / "audio.raw").string());
    CliRun run(tmp_, steps, kUser);
    const fs::path folder = run.WaitUntilWorking(tmp_);
    ASSERT_FALSE(folder.empty());
    const fs::path elsewhere = dir_.path() / "elsewhere";
    fs::create_directory(elsewhere);
    ASSERT_EQ(::chmod(elsewhere.c_str(), 0777), 0);
    // The other user tries to move the folder away and put a link in its place.
    const int moved = RunForkedAs(kOther, [&] {
        if (::rename(folder.c_str(), (elsewhere / "moved").c_str()) == 0) return 1;
        return errno == EPERM || errno == EACCES ? 0 : 2;
    });
    EXPECT_EQ(moved, 0) << "1: moved, 2: another failure, 3: could not become the other user";
    const int status = run.Wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(fs::exists(out / "audio.raw"));
    EXPECT_TRUE(fs::is_empty(elsewhere));
    EXPECT_TRUE(fs::is_empty(tmp_));
}

}  // namespace
}  // namespace vt
