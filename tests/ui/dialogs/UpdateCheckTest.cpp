/*
 * Runs StartUpdateCheck against HTTP servers on the loopback interface and checks which tip
 * appears, whether the website is opened and whether the owner window closes. Each test puts the
 * address to ask into the VELLUMTONE_UPDATE_URL environment variable before it starts the check,
 * and unsets it on its last line. ScriptedDialogs stands in for the user: it supplies the prepared
 * replies and records the tips and addresses it was given. The answer arrives asynchronously, so a
 * test first waits for a recorded tip, or for a counted answer where no tip may appear, and only
 * then looks at the results.
 */
#include <gtest/gtest.h>

#include "app/CurlTextFetch.h"
#include "tests/net/LoopbackHttpServer.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/look/Texts.h"
#include "ui/dialogs/UpdateCheck.h"
#include "base/BuildConfig.h"

namespace vt::ui {
namespace {

using vt::test::LoopbackHttpServer;

std::string VersionUrl(const std::string& server) { return server + "/version"; }

// Counts the answers that reached the UI thread, whether or not anyone was left to show them.
class CountingFetch : public ITextFetch {
public:
    void Fetch(const QString& url, Answer answer) override {
        // The wrapper keeps `this`, so the CountingFetch must live until its pending answers have
        // arrived.
        curl_.Fetch(url, [this, answer = std::move(answer)](std::optional<QByteArray> body) {
            ++answers;
            answer(std::move(body));
        });
    }
    int answers = 0;

private:
    CurlTextFetch curl_;
};

TEST(UpdateCheck, AnswersWithTheMessageForTheVersionTheServiceNames) {
    test::TestApp();
    struct Case {
        QByteArray answer;
        const char* title;
        const char* text;
    };
    // The first three rows only hold while the running version is at least 1.5.6 and below 1.6.0.
    // The padded rows are 5 + 4091 = 4096 and 5 + 4092 = 4097 bytes long; the longer one names
    // 9.0.0 so that reading it anyway would show up as a new version instead of a failure.
    const Case cases[] = {
        {"1.6.0\n", text::kTitleUpdate, text::kNewVersion},
        {"1.5.6", text::kTitleTip, text::kLatestVersion},
        {"1.2", text::kTitleTip, text::kLatestVersion},
        {"<html>busy</html>", text::kTitleTip, text::kUpdateCheckFailed},
        // The answer is read up to 4 KiB: a number padded to the bound is read, past it not.
        {"1.5.6" + QByteArray(4096 - 5, ' '), text::kTitleTip, text::kLatestVersion},
        {"9.0.0" + QByteArray(4096 - 4, ' '), text::kTitleTip, text::kUpdateCheckFailed},
    };
    CurlTextFetch fetch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        // A new server for each case, so the first recorded request belongs to this case.
        LoopbackHttpServer server(200, c.answer.toStdString());
        ASSERT_TRUE(server.running());
        qputenv("VELLUMTONE_UPDATE_URL", VersionUrl(server.url()).c_str());
        QWidget owner;
        owner.show();
        test::ScriptedDialogs dialogs;
        dialogs.tipAnswers = {kTipCancel};
        StartUpdateCheck(&owner, dialogs, fetch);
        ASSERT_TRUE(test::WaitUntil([&] { return !dialogs.tips.empty(); }));
        EXPECT_EQ(server.requests().at(0).target, "/version");
        EXPECT_EQ(dialogs.tips[0].title, text::T(c.title));
        EXPECT_EQ(dialogs.tips[0].text, text::T(c.text));
        EXPECT_TRUE(owner.isVisible());  // declined: nothing else happens
        EXPECT_TRUE(dialogs.urls.empty());
    }
    qunsetenv("VELLUMTONE_UPDATE_URL");
}

TEST(UpdateCheck, ConfirmingANewVersionOpensTheWebsiteAndClosesTheWindow) {
    test::TestApp();
    LoopbackHttpServer server(200, "9.0.0");
    qputenv("VELLUMTONE_UPDATE_URL", VersionUrl(server.url()).c_str());
    CurlTextFetch fetch;
    QWidget owner;
    owner.show();
    test::ScriptedDialogs dialogs;
    dialogs.tipAnswers = {kTipOk};
    StartUpdateCheck(&owner, dialogs, fetch);
    ASSERT_TRUE(test::WaitUntil([&] { return !dialogs.tips.empty(); }));
    EXPECT_EQ(dialogs.tips[0].line1, text::T(text::kNewVersionLine1));
    EXPECT_EQ(dialogs.tips[0].ok, text::T(text::kDownloadUpdate));
    // Checked without a second wait: the website must already have been opened when the wait for
    // the tip ends. The assertion also guards the index below.
    ASSERT_EQ(dialogs.urls.size(), 1u);
    EXPECT_EQ(dialogs.urls[0], QUrl(QString::fromUtf8(vt::build_config::kWebUrl)));
    EXPECT_FALSE(owner.isVisible());
    qunsetenv("VELLUMTONE_UPDATE_URL");
}

TEST(UpdateCheck, WithoutAServiceOrWhenItIsDownOrAnswersWithAnErrorTheCheckFails) {
    test::TestApp();
    // An error page that happens to hold a newer version number is still no answer.
    LoopbackHttpServer failing(503, "9.0.0");
    // Each row must end in the same failure text, whatever the cause.
    const std::string urls[] = {
        "",
        VersionUrl("http://127.0.0.1:" + std::to_string(vt::test::UnusedLoopbackPort())),
        VersionUrl(failing.url()),
    };
    CurlTextFetch fetch;
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        qputenv("VELLUMTONE_UPDATE_URL", url.c_str());
        QWidget owner;
        test::ScriptedDialogs dialogs;
        StartUpdateCheck(&owner, dialogs, fetch);
        ASSERT_TRUE(test::WaitUntil([&] { return !dialogs.tips.empty(); }));
        EXPECT_EQ(dialogs.tips[0].text, text::T(text::kUpdateCheckFailed));
    }
    qunsetenv("VELLUMTONE_UPDATE_URL");
}

// The window closed while the service was still answering: the answer finds nobody to show.
TEST(UpdateCheck, AnAnswerForAClosedWindowShowsNothing) {
    test::TestApp();
    LoopbackHttpServer server(200, "1.5.6");
    qputenv("VELLUMTONE_UPDATE_URL", VersionUrl(server.url()).c_str());
    CountingFetch fetch;
    test::ScriptedDialogs dialogs;
    // Held by pointer so the test can destroy the window while the request is still under way.
    auto owner = std::make_unique<QWidget>();
    StartUpdateCheck(owner.get(), dialogs, fetch);
    owner.reset();
    // A tip that must not appear cannot be waited for, so the wait is for the answer itself.
    // Without it the check below would pass simply because nothing had arrived yet.
    ASSERT_TRUE(test::WaitUntil([&] { return fetch.answers == 1; }));
    EXPECT_TRUE(dialogs.tips.empty());
    qunsetenv("VELLUMTONE_UPDATE_URL");
}

}  // namespace
}  // namespace vt::ui
