/*
 * Runs the crash_probe program as a child process against a loopback HTTP server and checks what a
 * crash leaves behind: the signal that ended the child, the report the server received, the
 * message shown and the log file. Each probe run gets its own data folder and server address
 * through two environment variables, so runs share no state. The first test stays in this process
 * and loads real and fake libraries straight through CCatchHelperDll.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "crash/CatchHelperDll.h"
#include "tests/support/ChildProcess.h"
#include "tests/net/LoopbackHttpServer.h"
#include "tests/crash/RecordingMessageSink.h"
#include "tests/support/TestSupport.h"

namespace vt {
namespace {

std::filesystem::path Probe() { return test::BinFolder() / "crash_probe"; }

// The probe keeps its work folders in `home` and reports to `server`.
std::vector<std::string> ProbeEnvironment(const ScopedTempFolder& home, const test::LoopbackHttpServer& server) {
    return {"XDG_DATA_HOME=" + home.path().string(), "VELLUMTONE_LOG_URL=" + server.url()};
}

// A folder that cannot be opened sets ec and gives an empty list instead of an exception, so the
// caller's size check is what fails.
std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        files.push_back(it->path());
    return files;
}

TEST(CrashCatchTest, LoadShowsWhichStepFailed) {
    ScopedTempFolder empty;
    struct Case {
        const char* what;
        std::filesystem::path library;
        bool expectLoaded;
        std::string expectMessage;
    };
    // Each row gets one step further than the row before: the file is missing, it loads but lacks
    // the entry, the entry returns null, and at last everything works.
    const std::vector<Case> cases = {
        {"library missing", empty.path() / CCatchHelperDll::FileName(), false,
         std::string("无法加载DLL,") + CCatchHelperDll::FileName()},
        {"entry missing", test::BinFolder() / "libvt_fake_catch_noentry.so", false,
         "无法获取导出函数,getBLLDumpCatchMgrExportInterface"},
        {"entry returns nothing", test::BinFolder() / "libvt_fake_catch_null.so", false,
         "函数返回空,getBLLDumpCatchMgrExportInterface"},
        {"the real library", test::BinFolder() / CCatchHelperDll::FileName(), true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::RecordingMessageSink sink;
        CCatchHelperDll helper(sink);
        EXPECT_EQ(helper.Load(c.library), c.expectLoaded);
        EXPECT_EQ(helper.Interface() != nullptr, c.expectLoaded);
        if (c.expectLoaded) {
            EXPECT_TRUE(sink.messages.empty());
            EXPECT_NE(helper.Interface()->GetDumpCatchMgr(), nullptr);
        } else {
            // Comparing the whole list demands exactly one message, so a failed step must stop the
            // later steps from adding their own.
            const std::vector<std::pair<std::string, std::string>> shown = {{"提示", c.expectMessage}};
            EXPECT_EQ(sink.messages, shown);
        }
    }
}

TEST(CrashCatchTest, ACrashDeliversExactlyOneReportAndEndsByItsSignal) {
    struct Case {
        const char* mode;
        int signal;
        const char* name;
    };
    // "overflow" ends in SIGSEGV because a stack that runs out faults on memory it may not touch.
    // "threads" has four workers fault together and must still give a single report.
    const std::vector<Case> cases = {
        {"segv", SIGSEGV, "SIGSEGV"}, {"abort", SIGABRT, "SIGABRT"}, {"fpe", SIGFPE, "SIGFPE"},
        {"ill", SIGILL, "SIGILL"},    {"bus", SIGBUS, "SIGBUS"},     {"overflow", SIGSEGV, "SIGSEGV"},
        {"thread", SIGSEGV, "SIGSEGV"}, {"threads", SIGSEGV, "SIGSEGV"},
    };
    const std::string answer = "report 已收到";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ScopedTempFolder home;
        test::LoopbackHttpServer server(200, answer);
        ASSERT_TRUE(server.running());

        // Returns once the probe and its reporter have both closed their output.
        const auto run = test::RunChild({Probe().string(), c.mode}, ProbeEnvironment(home, server));
        ASSERT_FALSE(run.timedOut) << run.output;
        // The child has to die by the original signal; a catcher that reported and then called
        // exit would be seen here as a normal end.
        EXPECT_FALSE(run.exited) << run.output;
        EXPECT_EQ(run.signal, c.signal) << run.output;
        EXPECT_NE(run.output.find("probe: crash catching on"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("probe: done"), std::string::npos);

        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 1u) << run.output;
        const auto form = test::ParseForm(requests[0].body);
        ASSERT_EQ(form.size(), 4u);
        const std::string& text = form[0].second;
        EXPECT_EQ(form[0].first, "exception");
        EXPECT_NE(text.find("signal: " + std::to_string(c.signal) + " " + c.name + "\n"), std::string::npos) << text;
        EXPECT_EQ(test::CountOccurrences(text, "(156) crashed\n"), 1) << text;
        EXPECT_NE(text.find("backtrace:\n"), std::string::npos) << text;
        EXPECT_NE(text.find("crash_probe("), std::string::npos) << text;  // frames of the probe itself
        // These modes write through a null pointer, so the fault address is known to be 0.
        if (std::string(c.mode) == "segv" || std::string(c.mode) == "thread") {
            EXPECT_NE(text.find("address: 0x0\n"), std::string::npos) << text;
        }

        EXPECT_EQ(test::CountOccurrences(run.output, "提示: " + answer), 1) << run.output;
        // The probe's XDG_DATA_HOME is `home`, so its log folder lies below it and holds this
        // run's files only.
        const auto logs = FilesIn(home.path() / "Vellumtone" / "log");
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_EQ(test::ReadText(logs[0]), answer);
    }
}

TEST(CrashCatchTest, ANormalEndReportsNothing) {
    ScopedTempFolder home;
    test::LoopbackHttpServer server;
    ASSERT_TRUE(server.running());
    const auto run = test::RunChild({Probe().string(), "exit"}, ProbeEnvironment(home, server));
    ASSERT_FALSE(run.timedOut);
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, 0);
    // The whole output is compared, so a message from the probe's sink would fail the test as
    // well.
    EXPECT_EQ(run.output, "probe: crash catching on\nprobe: done\n");
    EXPECT_TRUE(server.requests().empty());
    EXPECT_FALSE(std::filesystem::exists(home.path() / "Vellumtone" / "log"));
}

TEST(CrashCatchTest, WithoutTheLibraryTheFirstMessageAppearsAndNothingElseChanges) {
    // The probe alone in a folder, without the library beside it.
    ScopedTempFolder lonely;
    const auto probe = lonely.path() / "crash_probe";
    std::filesystem::copy_file(Probe(), probe);
    ScopedTempFolder home;
    test::LoopbackHttpServer server;
    ASSERT_TRUE(server.running());

    const auto run = test::RunChild({probe.string(), "exit"}, ProbeEnvironment(home, server));
    ASSERT_FALSE(run.timedOut);
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, 0);
    // The message comes first because the probe prints its own line only after StartCrashCatching
    // has returned. "probe: done" and exit code 0 show that a failed load does not stop the
    // program.
    EXPECT_EQ(run.output, std::string("提示: 无法加载DLL,") + CCatchHelperDll::FileName() +
                              "\nprobe: crash catching off\nprobe: done\n");
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace vt
