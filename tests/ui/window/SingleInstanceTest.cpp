#include <gtest/gtest.h>

#include <QLockFile>
#include <QProcess>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/FileHelpers.h"
#include "app/SingleInstance.h"
#include "ui/look/Texts.h"
#include "base/UniqueFd.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"

namespace vt {
namespace {

using Role = SingleInstance::Role;

// A later start's hand-over, run beside this thread, whose event loop serves the editor that
// the test runs here, as the window's thread would.
bool HandOver(SingleInstance& later, const QString& file, int timeoutMs = 10000) {
    auto handed = std::async(std::launch::async, [&] { return later.HandToFirst(file, timeoutMs); });
    ui::test::WaitUntil([&] { return handed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                        timeoutMs + 10000);
    return handed.get();
}

// A first editor listening in a root folder of its own (the socket there, not in the runtime
// folder), with the files later starts handed to it.
class FirstEditor : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(first.Acquire(), Role::First);
        first.OnLaterStart([this](const QString& file) { handed << file; });
    }

    const bool appMade_ = (ui::test::TestApp(), true);  // before the editor's socket objects
    const test::ScopedEnv noRuntimeFolder{"XDG_RUNTIME_DIR", ""};
    ScopedTempFolder root{"vt-instance"};
    SingleInstance first{root.path()};
    QStringList handed;
};

TEST_F(FirstEditor, ALaterStartHandsItsFileToTheFirst) {

    SingleInstance second(root.path());
    EXPECT_EQ(second.Acquire(), Role::Second);
    const QString file = QString::fromUtf8("/music/一 take\nwith a new line.wav");
    EXPECT_TRUE(HandOver(second, file));
    EXPECT_TRUE(HandOver(second, {}));  // no file: only show the window
    EXPECT_TRUE(ui::test::WaitUntil([&] { return handed.size() == 2; }));
    EXPECT_EQ(handed, (QStringList{file, QString()}));
}

// A client of the editor's socket that is not a later start: connected, sending what a test
// wants, and watching for the editor to close on it.
class RawClient {
public:
    explicit RawClient(const QString& serverName) : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, serverName.toStdString().c_str(), sizeof address.sun_path - 1);
        connected_ = fd_.valid() && ::connect(fd_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    bool connected() const { return connected_; }
    // Sends `bytes` (blocking); false once the editor has closed the connection.
    bool Send(std::string_view bytes) {
        for (std::size_t sent = 0; sent < bytes.size();) {
            const ssize_t n = ::send(fd_.get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }
    // Ends the connection from this side: a blocked Send returns.
    void Shutdown() { ::shutdown(fd_.get(), SHUT_RDWR); }
    // True once the editor has closed the connection (without answering).
    bool ClosedByEditor() {
        char byte = 0;
        const ssize_t n = ::recv(fd_.get(), &byte, 1, MSG_DONTWAIT);
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }

private:
    UniqueFd fd_;
    bool connected_ = false;
};

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

// A client that sends without end is dropped where its message passes a few KiB: the editor
// keeps none of it, hands nothing on, and answers the next start as ever.
TEST_F(FirstEditor, AnEndlessMessageIsCutOffAndTheNextStartIsHeard) {

    const long residentBefore = ResidentKiB();
    constexpr std::size_t kOffered = std::size_t{256} << 20;
    std::atomic<std::size_t> sent{0};
    RawClient client(first.serverName());
    ASSERT_TRUE(client.connected());
    auto flood = std::async(std::launch::async, [&] {
        const std::string block = "raise\n/" + std::string((1 << 20) - 7, 'a');
        while (sent < kOffered && client.Send(block)) sent += block.size();
    });
    const bool cutOff = ui::test::WaitUntil(
        [&] { return flood.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000);
    if (!cutOff) client.Shutdown();  // the editor kept reading: end the flood here
    flood.get();
    EXPECT_TRUE(cutOff) << "the editor was still reading the endless message";
    EXPECT_LT(sent.load(), kOffered) << "the editor read the whole endless message";
    EXPECT_LT(ResidentKiB() - residentBefore, 32 * 1024) << "KiB held after the message";

    SingleInstance later(root.path());
    ASSERT_EQ(later.Acquire(), Role::Second);
    EXPECT_TRUE(HandOver(later, QStringLiteral("/music/take.wav")));
    EXPECT_TRUE(ui::test::WaitUntil([&] { return !handed.isEmpty(); }));
    EXPECT_EQ(handed, QStringList{QStringLiteral("/music/take.wav")});
}

// Clients that connect and never finish a message (stuck, slow or hostile): the editor holds
// eight of them at once and closes the others as they come, drops the held ones when their
// time is up without hearing their part-messages, and a real later start gets through.
TEST_F(FirstEditor, StuckClientsAreHeldEightAtATimeAndDroppedInTime) {

    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 20; ++i) {
        clients.push_back(std::make_unique<RawClient>(first.serverName()));
        ASSERT_TRUE(clients.back()->connected());
        ASSERT_TRUE(clients.back()->Send("raise\n/music/never-finished.wav"));
    }
    const auto closedCount = [&] {
        return std::count_if(clients.begin(), clients.end(), [](const auto& c) { return c->ClosedByEditor(); });
    };
    ASSERT_TRUE(ui::test::WaitUntil([&] { return closedCount() >= 12; }));
    EXPECT_EQ(closedCount(), 12) << "held at once";

    // A later start tries again until a connection is free.
    SingleInstance later(root.path());
    ASSERT_EQ(later.Acquire(), Role::Second);
    EXPECT_TRUE(HandOver(later, QStringLiteral("/music/take.wav")));
    EXPECT_TRUE(ui::test::WaitUntil([&] { return !handed.isEmpty(); }));
    // Dropped, not heard: a part-message would have been handed on as its client was dropped.
    EXPECT_TRUE(ui::test::WaitUntil([&] { return closedCount() == 20; }));
    EXPECT_EQ(handed, QStringList{QStringLiteral("/music/take.wav")});
}

// A path longer than any file's is not sent: the start says why.
TEST_F(FirstEditor, AFileNameLongerThanAnyPathIsNotSent) {
    SingleInstance later(root.path());
    ASSERT_EQ(later.Acquire(), Role::Second);
    const QString longest = QLatin1Char('/') + QString(PATH_MAX - 2, QLatin1Char('p'));
    EXPECT_FALSE(HandOver(later, longest + QLatin1Char('p')));
    EXPECT_TRUE(HandOver(later, longest));
    EXPECT_TRUE(ui::test::WaitUntil([&] { return !handed.isEmpty(); }));
    EXPECT_EQ(handed, QStringList{longest});
}

// Leaves a socket file at `path` that nobody listens on, as an editor that crashed does.
void LeaveStaleSocket(const std::filesystem::path& path) {
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM, 0));
    ASSERT_TRUE(fd.valid());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
}

// What a start finds in the user folder, and how it ends.
TEST(SingleInstance, AStartIsSecondOnlyWhenAnEditorRuns) {
    ui::test::TestApp();
    const test::ScopedEnv noRuntimeFolder("XDG_RUNTIME_DIR", "");  // the socket in the root folder
    struct Case {
        const char* what;
        // Prepares `base` and returns the root folder to start in; `running` may hold an editor.
        std::function<std::filesystem::path(const std::filesystem::path& base, std::unique_ptr<SingleInstance>& running)>
            arrange;
        Role role;
        std::string failureMentions;
    };
    const Case cases[] = {
        {"an empty folder", [](const auto& base, auto&) { return base; }, Role::First, ""},
        {"the socket of an editor that crashed",
         [](const auto& base, auto&) {
             LeaveStaleSocket(base / "Vellumtone.exe");
             return base;
         },
         Role::First, ""},
        {"an editor whose lock file was removed",
         [](const auto& base, auto& running) {
             running = std::make_unique<SingleInstance>(base);
             EXPECT_EQ(running->Acquire(), Role::First);
             std::filesystem::remove(base / "Vellumtone.lock");
             return base;
         },
         Role::Second, ""},
        {"a folder where the socket belongs",
         [](const auto& base, auto&) {
             std::filesystem::create_directory(base / "Vellumtone.exe");
             return base;
         },
         Role::Failed, "Vellumtone.exe"},
        {"a file where the root folder belongs",
         [](const auto& base, auto&) {
             std::ofstream(base / "file") << "x";
             return base / "file" / "Vellumtone";
         },
         Role::Failed, std::string("Vellumtone.lock: ") + std::strerror(ENOTDIR)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedTempFolder base("vt-instance");
        std::unique_ptr<SingleInstance> running;
        SingleInstance start(c.arrange(base.path(), running));
        const Role role = start.Acquire();
        EXPECT_EQ(role, c.role) << start.failure().toStdString();
        if (role != c.role) continue;
        if (c.role == Role::Failed) {
            EXPECT_NE(start.failure().toStdString().find(c.failureMentions), std::string::npos)
                << start.failure().toStdString();
        }
        if (c.role == Role::First) {
            // It listens: a later start reaches it.
            SingleInstance later(base.path());
            EXPECT_EQ(later.Acquire(), Role::Second);
            EXPECT_TRUE(HandOver(later, {}));
        }
    }
}

// An editor of an earlier release locks "Vellumtone.exe.lock" and may not be listening yet: while
// that lock is held a start is second; a lock its process left behind is removed and forgotten.
TEST(SingleInstance, AnEarlierReleasesLockCountsWhileItIsHeld) {
    ui::test::TestApp();
    const test::ScopedEnv noRuntimeFolder("XDG_RUNTIME_DIR", "");
    ScopedTempFolder base("vt-instance");
    const auto earlierLock = QString::fromStdString((base.path() / "Vellumtone.exe.lock").string());
    {
        QLockFile earlier(earlierLock);
        ASSERT_TRUE(earlier.tryLock(0));
        SingleInstance start(base.path());
        EXPECT_EQ(start.Acquire(), Role::Second) << start.failure().toStdString();
        EXPECT_FALSE(std::filesystem::exists(base.path() / "Vellumtone.lock"));
    }
    // The same lock file, naming a process that has ended.
    QLockFile held(earlierLock);
    ASSERT_TRUE(held.tryLock(0));
    const std::string content = test::ReadText(base.path() / "Vellumtone.exe.lock");
    held.unlock();
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);
    std::ofstream(base.path() / "Vellumtone.exe.lock")
        << std::to_string(ended) << content.substr(content.find('\n'));
    SingleInstance start(base.path());
    EXPECT_EQ(start.Acquire(), Role::First) << start.failure().toStdString();
    EXPECT_TRUE(std::filesystem::exists(base.path() / "Vellumtone.lock"));
    EXPECT_FALSE(std::filesystem::exists(base.path() / "Vellumtone.exe.lock"));
}

// The socket lives where only this user may go: the runtime folder when there is a private one,
// else the root folder, else (a root folder too deep for a socket's name) a private folder of
// this user's own, never a name in the shared temp folder.
TEST(SingleInstance, TheSocketIsInAFolderOnlyThisUserMayEnter) {
    ui::test::TestApp();
    ScopedTempFolder base("vt-instance");
    const auto runtime = base.path() / "runtime";
    std::filesystem::create_directory(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms(0700));
    const auto shared = base.path() / "shared";
    std::filesystem::create_directory(shared);
    std::filesystem::permissions(shared, std::filesystem::perms(01777));
    // Root folders as the editor makes them (0700), and one made by hand that others may enter.
    const auto root = base.path() / "root";
    const auto deepRoot = base.path() / std::string(120, 'd');
    const auto openRoot = base.path() / "open";
    for (const auto& folder : {root, deepRoot, openRoot}) {
        std::filesystem::create_directory(folder);
        std::filesystem::permissions(folder, std::filesystem::perms(folder == openRoot ? 0755 : 0700));
    }
    struct Case {
        const char* what;
        std::string runtimeFolder;
        std::filesystem::path root;
        std::filesystem::path socketFolder;  // empty: a private folder of this user's own
    } cases[] = {
        {"a private runtime folder", runtime.string(), root, runtime},
        {"a runtime folder others may enter", shared.string(), root, root},
        {"no runtime folder", "", root, root},
        {"no runtime folder and a deep root folder", "", deepRoot, {}},
        {"no runtime folder and a root folder others may enter", "", openRoot, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const test::ScopedEnv runtimeFolder("XDG_RUNTIME_DIR", c.runtimeFolder);
        SingleInstance start(c.root);
        ASSERT_EQ(start.Acquire(), Role::First) << start.failure().toStdString();
        const std::filesystem::path socket = start.serverName().toStdString();
        if (!c.socketFolder.empty()) {
            EXPECT_EQ(socket.parent_path(), c.socketFolder);
        }
        struct stat folder {};
        ASSERT_EQ(::lstat(socket.parent_path().c_str(), &folder), 0);
        EXPECT_TRUE(S_ISDIR(folder.st_mode));
        EXPECT_EQ(folder.st_uid, ::geteuid());
        EXPECT_EQ(folder.st_mode & 077, 0u) << socket;
        SingleInstance later(c.root);
        EXPECT_EQ(later.Acquire(), Role::Second);
        EXPECT_TRUE(HandOver(later, {}));
    }
}

// A listener of another user on the socket's name (here bound before the editor, as in a
// shared folder): what it hears from us, read to the end.
class ForeignListener {
public:
    explicit ForeignListener(const std::filesystem::path& path) {
        int ends[2];
        if (::pipe(ends) != 0) return;
        child_ = ::fork();
        if (child_ == 0) {
            ::close(ends[0]);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
            // Bound as root where root may write, then listening as "nobody": the socket's
            // peer is another user.
            if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                ::setgid(65534) != 0 || ::setuid(65534) != 0 || ::listen(fd, 4) != 0)
                ::_exit(3);
            [[maybe_unused]] ssize_t ready = ::write(ends[1], "L", 1);
            for (;;) {
                const int client = ::accept(fd, nullptr, nullptr);
                if (client < 0) ::_exit(4);
                char buffer[512];
                for (ssize_t n; (n = ::read(client, buffer, sizeof buffer)) > 0;) {
                    [[maybe_unused]] ssize_t w = ::write(ends[1], buffer, static_cast<std::size_t>(n));
                }
                ::close(client);
            }
        }
        ::close(ends[1]);
        heard_ = UniqueFd(ends[0]);
        char ready = 0;
        listening_ = child_ > 0 && ::read(heard_.get(), &ready, 1) == 1 && ready == 'L';
    }
    ~ForeignListener() {
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
    }
    bool listening() const { return listening_; }
    // What it received up to now.
    std::string Heard() {
        std::string all;
        pollfd wait{heard_.get(), POLLIN, 0};
        char buffer[512];
        while (::poll(&wait, 1, 200) > 0) {
            const ssize_t n = ::read(heard_.get(), buffer, sizeof buffer);
            if (n <= 0) break;
            all.append(buffer, static_cast<std::size_t>(n));
        }
        return all;
    }

private:
    pid_t child_ = -1;
    UniqueFd heard_;
    bool listening_ = false;
};

TEST(SingleInstance, AnotherUsersListenerIsNoEditorAndHearsNothing) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
    ui::test::TestApp();
    const test::ScopedEnv noRuntimeFolder("XDG_RUNTIME_DIR", "");
    ScopedTempFolder root("vt-instance");
    const auto socket = root.path() / "Vellumtone.exe";
    {
        // Nobody holds the lock: the start is the first, and the name is taken back.
        ForeignListener squatter(socket);
        ASSERT_TRUE(squatter.listening());
        SingleInstance start(root.path());
        EXPECT_EQ(start.Acquire(), Role::First) << start.failure().toStdString();
        SingleInstance later(root.path());
        EXPECT_EQ(later.Acquire(), Role::Second);
        EXPECT_TRUE(HandOver(later, QStringLiteral("/music/take.wav")));
        EXPECT_EQ(squatter.Heard(), "");
    }
    {
        // An editor holds the lock but another user's listener took its name: a later start
        // tells it nothing (and says so), not even the file it was given.
        SingleInstance editor(root.path());
        ASSERT_EQ(editor.Acquire(), Role::First);
        std::filesystem::remove(socket);
        ForeignListener squatter(socket);
        ASSERT_TRUE(squatter.listening());
        SingleInstance later(root.path());
        EXPECT_EQ(later.Acquire(), Role::Second);
        EXPECT_FALSE(HandOver(later, QStringLiteral("/music/take.wav")));
        EXPECT_EQ(squatter.Heard(), "");
    }
}

// The editor's processes over one user folder.
class EditorProcesses : public ::testing::Test {
public:
    EditorProcesses() {
        environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(home.path().string()));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("VELLUMTONE_LOG_URL"), QString());
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));  // the socket in the root folder
    }
    ~EditorProcesses() override {
        if (first.state() == QProcess::NotRunning) return;
        first.terminate();
        first.waitForFinished(10000);
    }

    // Runs the editor with `arguments` in `home` to its end.
    void RunToEnd(QProcess& process, const QStringList& arguments) {
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(QString::fromStdString(home.path().string()));
        process.start(program, arguments);
        ASSERT_TRUE(process.waitForFinished(20000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    }

    ScopedTempFolder home{"vt-instance-home"};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString program = QString::fromStdString((test::BinFolder() / "vellumtone").string());
    QProcess first;
};

TEST_F(EditorProcesses, ALaterStartExitsZeroLeavesTheFilesAloneAndHandsOverItsFile) {
    const auto root = home.path() / "Vellumtone";
    const auto temp = root / "temp";
    std::filesystem::create_directories(temp);
    std::ofstream(temp / "left-by-a-crash.pcm") << "old";
    ASSERT_TRUE(test::MakeTone(home.path() / "take.wav", 44100, 2, 1.0));

    first.setProcessEnvironment(environment);
    first.start(program, {});
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(ui::test::WaitUntil(
        [&] { return std::filesystem::exists(root / "Vellumtone.exe") && !std::filesystem::exists(temp / "left-by-a-crash.pcm"); },
        20000));
    std::ofstream(temp / "the-first-ones.pcm") << "mine";

    QProcess second;
    RunToEnd(second, {});
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(std::filesystem::exists(temp / "the-first-ones.pcm"));

    // A path relative to where the later start ran: the first opens it as a drop would.
    QProcess third;
    RunToEnd(third, {QStringLiteral("take.wav")});
    EXPECT_EQ(third.exitCode(), 0);
    EXPECT_TRUE(ui::test::WaitUntil([&] { return GetFileSize64(temp / "0.pcm") == 44100 * 2 * 2; }, 20000));
    EXPECT_TRUE(std::filesystem::exists(temp / "the-first-ones.pcm"));
    EXPECT_EQ(first.state(), QProcess::Running);

    // The first one's session journal is its own: a later start neither offers it (a modal
    // question would keep it from ending) nor touches it.
    // Settled: the window's state is in it and version 0 is marked flushed.
    ASSERT_TRUE(ui::test::WaitUntil(
        [&] {
            const std::string journal = test::ReadText(temp / "session.journal");
            return journal.find("window {") != std::string::npos && journal.find(" 1\nchecksum") != std::string::npos;
        },
        20000));
    const auto session = test::Snapshot(temp);
    QProcess fourth;
    RunToEnd(fourth, {});
    EXPECT_EQ(fourth.exitCode(), 0);
    EXPECT_TRUE(test::Snapshot(temp) == session) << "a later start changed the first one's working files";
}

TEST_F(EditorProcesses, AUserFolderThatCannotBeUsedIsReportedAndTheStartFails) {
    // XDG_DATA_HOME names a file, so no user folder can be made under it: true for root too.
    const auto notAFolder = home.path() / "not-a-folder";
    std::ofstream(notAFolder) << "x";
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(notAFolder.string()));
    QProcess start;
    RunToEnd(start, {});
    EXPECT_NE(start.exitCode(), 0);
    const std::string errors = start.readAllStandardError().toStdString();
    // The way to the user folder is opened before anything in it is used: the reason names
    // the place on it that is not a folder.
    EXPECT_NE(errors.find(notAFolder.string() + ": " + std::strerror(ENOTDIR)), std::string::npos) << errors;
    EXPECT_NE(errors.find(std::strerror(ENOTDIR)), std::string::npos) << errors;
}

// The locale picks the language of everything the editor says, its start-up messages included.
TEST_F(EditorProcesses, TheLocaleChoosesChineseOrEnglish) {
    const auto notAFolder = home.path() / "not-a-folder";
    std::ofstream(notAFolder) << "x";
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(notAFolder.string()));
    struct Row {
        const char* language;  // LANGUAGE; empty: unset
        const char* locale;    // LC_ALL
        bool english;
    } rows[] = {
        {"en", "zh_CN.UTF-8", true},  {"zh_CN", "C", false},         {"", "zh_CN.UTF-8", false},
        {"", "de_DE.UTF-8", true},    {"", "C", true},               {"zh_TW:en", "en_US.UTF-8", false},
        {"fr:zh_CN", "en_US.UTF-8", false},     {"fr", "zh_CN.UTF-8", true},
    };
    for (const Row& row : rows) {
        if (*row.language) {
            environment.insert(QStringLiteral("LANGUAGE"), QString::fromLatin1(row.language));
        } else {
            environment.remove(QStringLiteral("LANGUAGE"));
        }
        environment.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(row.locale));
        QProcess start;
        RunToEnd(start, {});
        const QString errors = QString::fromUtf8(start.readAllStandardError());
        const QString expected = row.english ? QStringLiteral("Notice: Cannot start")
                                             : QString::fromUtf8(ui::text::kTitleTip) + QStringLiteral(": ") +
                                                   QString::fromUtf8(ui::text::kStartFailed);
        EXPECT_TRUE(errors.contains(expected)) << row.language << " " << row.locale << ": " << errors.toStdString();
    }
}

}  // namespace
}  // namespace vt
