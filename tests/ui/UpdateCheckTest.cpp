/*
 * Runs the update check against a small HTTP server on the loopback address and reads the outcome
 * from the scripted dialogs. The address travels through an environment variable, so it has to be
 * set before StartUpdateCheck. The answer comes back through the event loop, which is why each
 * test waits for a first tip before checking its texts, the opened URLs and the owner window.
 */
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

#include "tests/ui/UiTestSupport.h"
#include "ui/Texts.h"
#include "ui/UpdateCheck.h"
#include "base/BuildConfig.h"

namespace vt::ui {
namespace {

// Answers every request on 127.0.0.1 with `body`.
class VersionServer {
public:
    // No port is given, so the system picks a free one, which url() reads back. The server runs on
    // the test's own thread and answers only while the event loop turns. The lambdas hold `this`,
    // and the connections end with server_, which is a member.
    explicit VersionServer(QByteArray body) : body_(std::move(body)) {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            QTcpSocket* socket = server_.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                if (!socket->readAll().contains("\r\n\r\n")) return;
                // The length is taken from the body, so the client knows where the answer ends.
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: " +
                              QByteArray::number(body_.size()) + "\r\n\r\n" + body_);
                socket->disconnectFromHost();
            });
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/version").arg(server_.serverPort()); }

private:
    QByteArray body_;
    QTcpServer server_;
};

TEST(UpdateCheck, AnswersWithTheMessageForTheVersionTheServiceNames) {
    test::TestApp();
    struct Case {
        QByteArray answer;
        const char* title;
        const char* text;
    };
    // Together the rows place the running version at 1.5.6 or later but before 1.6.0. They also
    // cover a trailing newline, a version with two parts, and an answer that is no version at all.
    const Case cases[] = {
        {"1.6.0\n", text::kTitleUpdate, text::kNewVersion},
        {"1.5.6", text::kTitleTip, text::kLatestVersion},
        {"1.2", text::kTitleTip, text::kLatestVersion},
        {"<html>busy</html>", text::kTitleTip, text::kUpdateCheckFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        VersionServer server(c.answer);
        // Set in each round, because each server has its own port.
        qputenv("VELLUMTONE_UPDATE_URL", server.url().toUtf8());
        QWidget owner;
        // Shown first, so that the visibility check at the end can tell whether the check closed
        // it.
        owner.show();
        test::ScriptedDialogs dialogs;
        dialogs.tipAnswers = {kTipCancel};
        StartUpdateCheck(&owner, dialogs);
        ASSERT_TRUE(test::WaitUntil([&] { return !dialogs.tips.empty(); }));
        EXPECT_EQ(dialogs.tips[0].title, text::T(c.title));
        EXPECT_EQ(dialogs.tips[0].text, text::T(c.text));
        EXPECT_TRUE(owner.isVisible());  // declined: nothing else happens
        EXPECT_TRUE(dialogs.urls.empty());
    }
    qunsetenv("VELLUMTONE_UPDATE_URL");
}

TEST(UpdateCheck, ConfirmingANewVersionOpensTheWebsiteAndClosesTheWindow) {
    test::TestApp();
    VersionServer server("9.0.0");
    qputenv("VELLUMTONE_UPDATE_URL", server.url().toUtf8());
    QWidget owner;
    owner.show();
    test::ScriptedDialogs dialogs;
    dialogs.tipAnswers = {kTipOk};
    StartUpdateCheck(&owner, dialogs);
    ASSERT_TRUE(test::WaitUntil([&] { return !dialogs.tips.empty(); }));
    EXPECT_EQ(dialogs.tips[0].line1, text::T(text::kNewVersionLine1));
    EXPECT_EQ(dialogs.tips[0].ok, text::T(text::kDownloadUpdate));
    // RunTip returns at once, so the steps that follow the answer run on in the same event. By the
    // time WaitUntil sees the tip, the URL is recorded and the window closed.
    ASSERT_EQ(dialogs.urls.size(), 1u);
    EXPECT_EQ(dialogs.urls[0], QUrl(QString::fromUtf8(vt::build_config::kWebUrl)));
    EXPECT_FALSE(owner.isVisible());
    qunsetenv("VELLUMTONE_UPDATE_URL");
}

TEST(UpdateCheck, WithoutAServiceOrWhenItIsDownTheCheckFails) {
    test::TestApp();
    quint16 closedPort = 0;
    {
        // The probe finds a free port and gives it up at the end of this block, so that nothing
        // listens there when the check connects.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        closedPort = probe.serverPort();
    }
    for (const QByteArray& url : {QByteArray(), "http://127.0.0.1:" + QByteArray::number(closedPort) + "/version"}) {
        SCOPED_TRACE(url.toStdString());
        qputenv("VELLUMTONE_UPDATE_URL", url);
        QWidget owner;
        test::ScriptedDialogs dialogs;
        // No answer is scripted, so the failure tip is simply closed.
        StartUpdateCheck(&owner, dialogs);
        ASSERT_TRUE(test::WaitUntil([&] { return !dialogs.tips.empty(); }));
        EXPECT_EQ(dialogs.tips[0].text, text::T(text::kUpdateCheckFailed));
    }
    // The environment belongs to the whole process; later tests would otherwise inherit the
    // address.
    qunsetenv("VELLUMTONE_UPDATE_URL");
}

}  // namespace
}  // namespace vt::ui
