/*
 * Drives CBLLDumpCatchUpload in this process with made-up crash texts and checks what leaves it:
 * the form posted to a loopback server, the file in the log folder and the notice in the recording
 * sink. The fixture points XDG_DATA_HOME at a fresh folder, and the tests set VELLUMTONE_LOG_URL
 * to choose where the report goes. OnDumpCatch returns 1 whether or not the report arrived, so
 * outcomes are told apart by the notice's caption and text and by the log files.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "base/WorkFolders.h"
#include "crash/CrashTexts.h"
#include "crash/DumpCatchUpload.h"
#include "tests/net/LoopbackHttpServer.h"
#include "tests/crash/RecordingMessageSink.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestSupport.h"

namespace vt {
namespace {

// Every notice after a crash ends by telling that the edits will be offered at the next start.
bool EndsWithRestoreSentence(const std::string& shown) {
    const std::string sentence = "下次启动时将提示恢复。";
    // The size test comes first because the subtraction is unsigned and would wrap for a shorter
    // text. Lengths are in bytes: the 11 characters of the sentence take 33 bytes in UTF-8.
    return shown.size() >= sentence.size() && shown.compare(shown.size() - sentence.size(), sentence.size(), sentence) == 0;
}

std::vector<std::filesystem::path> LogFiles() {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // A missing folder ends the loop through ec, so "nothing logged" holds whether or not the
    // folder was created.
    for (std::filesystem::directory_iterator it(GetLogFolder(), ec), end; !ec && it != end; it.increment(ec))
        files.push_back(it->path());
    return files;
}

class DumpCatchUploadTest : public ::testing::Test {
protected:
    // The order of the members matters: dataHome_ needs the path of home_, and observer_ is built
    // on sink_. Destruction runs backwards, so the folder outlives everything that uses it.
    ScopedTempFolder home_;
    test::ScopedEnv dataHome_{"XDG_DATA_HOME", home_.path().string()};
    test::RecordingMessageSink sink_;
    CBLLDumpCatchUpload observer_{sink_};
};

TEST_F(DumpCatchUploadTest, ReportArrivesEncodedInOrderAndTheAnswerIsLoggedAndShown) {
    const std::string answer = "已收到，谢谢 & goodbye\n";
    test::LoopbackHttpServer server(200, answer);
    ASSERT_TRUE(server.running());
    // The address ends in a slash here, yet the target below has a single one, so joining the two
    // must not double it.
    test::ScopedEnv logUrl("VELLUMTONE_LOG_URL", server.url() + "/");
    // The text holds the characters that structure a form body (&, =, + and %), spaces, line
    // breaks and non-ASCII letters. Any of them sent unescaped would split or change a field when
    // the form is parsed.
    const std::string crashText = "signal: 11 SIGSEGV\na=b&c=d + 100% 崩溃 ü\n" + std::string(3000, 'x');

    const std::time_t before = std::time(nullptr);
    EXPECT_EQ(observer_.OnDumpCatch(crashText), 1);
    const std::time_t after = std::time(nullptr);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/DoLoadLog.php");
    EXPECT_EQ(request.Header("Accept"),
              "text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,image/apng,*/*;q=0.8");
    EXPECT_EQ(request.Header("User-Agent"),
              "Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/69.0.3497.100 "
              "Safari/537.36");
    EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");

    const std::vector<std::pair<std::string, std::string>> expected = {
        {"exception", crashText}, {"mcode", ""}, {"uid", ""}, {"vform", "156"}};
    EXPECT_EQ(test::ParseForm(request.body), expected);

    const auto logs = LogFiles();
    ASSERT_EQ(logs.size(), 1u);
    bool namedInUtc = false;
    // The log's name depends on the second in which it was written, which lies somewhere from
    // `before` to `after`. If these are 100 and 101, the name for either second passes.
    for (std::time_t t = before; t <= after; ++t) namedInUtc = namedInUtc || logs[0] == BuildLogFilePath(t);
    EXPECT_TRUE(namedInUtc) << logs[0];
    EXPECT_EQ(test::ReadText(logs[0]), answer);

    // The answer is shown unchanged with its own final line break, so an empty line stands before
    // the closing sentence.
    const std::vector<std::pair<std::string, std::string>> shown = {
        {"提示", answer + "\n" + crash_texts::kEditsOfferedAgain}};
    EXPECT_EQ(sink_.messages, shown);
    EXPECT_TRUE(EndsWithRestoreSentence(sink_.messages[0].second));
}

TEST_F(DumpCatchUploadTest, FailedUploadShowsTheErrorAndLogsNothing) {
    test::ScopedEnv logUrl("VELLUMTONE_LOG_URL", "http://127.0.0.1:" + std::to_string(test::UnusedLoopbackPort()));
    EXPECT_EQ(observer_.OnDumpCatch("crash"), 1);
    ASSERT_EQ(sink_.messages.size(), 1u);
    EXPECT_EQ(sink_.messages[0].first, "错误");
    const std::string& shown = sink_.messages[0].second;
    EXPECT_NE(shown.find("Couldn't connect to server"), std::string::npos) << shown;
    EXPECT_TRUE(EndsWithRestoreSentence(shown)) << shown;
    EXPECT_TRUE(LogFiles().empty());
}

// Only a 2xx with a receipt is a report that arrived. A redirect (not followed), an error
// status or a 2xx without a receipt says what the server answered and writes no log.
TEST_F(DumpCatchUploadTest, AnAnswerOtherThanAReceiptIsAFailureSayingWhatCame) {
    // The 500 row carries a receipt to show that the status decides before the body. Blanks and
    // line breaks alone count as empty, and the byte 0x89 cannot begin a UTF-8 character.
    struct Case {
        int status;
        std::string body;
        const char* shown;
    } const cases[] = {
        {302, "", "the server answered 302 Found"},
        {500, "receipt", "the server answered 500 Internal Server Error"},
        {200, " \r\n", "the server answered 200 OK with an empty answer"},
        {200, "\x89PNG\r\n\x1a\n\xff", "the server answered 200 OK with an answer that is not UTF-8 text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        // The sink belongs to the fixture and lives through the whole loop, so it is emptied to
        // make the count below this row's own.
        sink_.messages.clear();
        test::LoopbackHttpServer server(c.status, c.body);
        ASSERT_TRUE(server.running());
        test::ScopedEnv logUrl("VELLUMTONE_LOG_URL", server.url());
        EXPECT_EQ(observer_.OnDumpCatch("crash"), 1);
        // A single request shows that the redirect was not followed and that no failure was
        // retried.
        EXPECT_EQ(server.requests().size(), 1u);
        ASSERT_EQ(sink_.messages.size(), 1u);
        EXPECT_EQ(sink_.messages[0].first, "错误");
        EXPECT_EQ(sink_.messages[0].second, c.shown + std::string("\n") + crash_texts::kEditsOfferedAgain);
        EXPECT_TRUE(LogFiles().empty());
    }
}

TEST_F(DumpCatchUploadTest, WithoutAServiceTheCrashTextIsKeptInTheLogFolder) {
    test::ScopedEnv logUrl("VELLUMTONE_LOG_URL", "");
    const std::string crashText = "signal: 6 SIGABRT\n崩溃\n";
    EXPECT_EQ(observer_.OnDumpCatch(crashText), 1);

    const auto logs = LogFiles();
    ASSERT_EQ(logs.size(), 1u);
    // With no server answer to keep, the log holds the crash text itself, and the notice must give
    // the file's full path so that it can be found.
    EXPECT_EQ(test::ReadText(logs[0]), crashText);
    ASSERT_EQ(sink_.messages.size(), 1u);
    EXPECT_EQ(sink_.messages[0].first, "提示");
    EXPECT_NE(sink_.messages[0].second.find(logs[0].string()), std::string::npos) << sink_.messages[0].second;
    EXPECT_TRUE(EndsWithRestoreSentence(sink_.messages[0].second)) << sink_.messages[0].second;
}

// File names in the report say nothing of who the user is.
TEST_F(DumpCatchUploadTest, TheHomeFolderInPathsIsSentAsTilde) {
    test::LoopbackHttpServer server(200, "ok");
    ASSERT_TRUE(server.running());
    test::ScopedEnv logUrl("VELLUMTONE_LOG_URL", server.url());
    test::ScopedEnv home("HOME", "/home/ann");
    EXPECT_EQ(observer_.OnDumpCatch("exe: /home/ann/bin/vellumtone\nfile '/home/ann/Music/a.wav'\n"), 1);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(test::ParseForm(requests[0].body).at(0).second, "exe: ~/bin/vellumtone\nfile '~/Music/a.wav'\n");

    struct Case {
        const char* text;
        const char* home;
        const char* sent;
    };
    // The home folder is replaced only as a whole path: "/home/anna" goes on with another letter
    // and "/srv/home/ann" starts earlier, so both stay. A slash at the end of the home folder is
    // not swallowed, which gives "~/" and not "~". With "/" as home the text is left alone, or its
    // slashes would turn into tildes.
    const Case cases[] = {
        {"/home/ann", "/home/ann", "~"},
        {"cwd=/home/ann/ x=/home/ann", "/home/ann/", "cwd=~/ x=~"},
        {"/home/anna/x /srv/home/ann/y", "/home/ann", "/home/anna/x /srv/home/ann/y"},  // other folders
        {"/usr/lib/x.so", "/", "/usr/lib/x.so"},
        {"/usr/lib/x.so", "", "/usr/lib/x.so"},
    };
    for (const Case& c : cases) EXPECT_EQ(WithHomeAsTilde(c.text, c.home), c.sent) << c.text << " / " << c.home;
}

// A service that never stops answering does not fill the reporter's memory.
TEST_F(DumpCatchUploadTest, AnEndlessReplyFailsTheUploadAtSixtyFourKiB) {
    test::LoopbackHttpServer server(200, "thanks ");
    ASSERT_TRUE(server.running());
    server.AnswerWithoutEnd();
    test::ScopedEnv logUrl("VELLUMTONE_LOG_URL", server.url());
    EXPECT_EQ(observer_.OnDumpCatch("crash"), 1);
    ASSERT_EQ(sink_.messages.size(), 1u);
    EXPECT_EQ(sink_.messages[0].first, "错误");
    // The limit is 64 * 1024 = 65,536 bytes. Passing it fails the upload although the status was
    // 200, and the part already received is not logged.
    EXPECT_NE(sink_.messages[0].second.find("the answer is longer than 65536 bytes"), std::string::npos)
        << sink_.messages[0].second;
    EXPECT_TRUE(LogFiles().empty());
}

}  // namespace
}  // namespace vt
