#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/CurlHttp.h"
#include "tests/support/ChildProcess.h"
#include "tests/net/LoopbackHttpServer.h"
#include "tests/support/TestSupport.h"

namespace vt {
namespace {

constexpr const char* kAccept =
    "text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,image/apng,*/*;q=0.8";
constexpr const char* kUserAgent =
    "Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/69.0.3497.100 "
    "Safari/537.36";

// Compares names exactly, unlike HttpRequest::Header, which ignores case. A missing header gives
// headers.size(), one past the last index.
std::size_t HeaderIndex(const test::HttpRequest& request, const std::string& name) {
    for (std::size_t i = 0; i < request.headers.size(); ++i) {
        if (request.headers[i].first == name) return i;
    }
    return request.headers.size();
}

TEST(CurlHttpTest, GetReceivesTheAnswerWithTheDefaultHeaders) {
    const std::string answer = "answer 你好\n";
    test::LoopbackHttpServer server(200, answer);
    ASSERT_TRUE(server.running());
    CCurlHttpQuery query(server.url() + "/status?x=1", "", 0, 30, false);

    // Twice on the same object: the handle is kept, the body starts afresh.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(query.Perform()) << query.LastError();
        EXPECT_EQ(query.ReceivedBody(), answer);
        EXPECT_EQ(query.LastError(), "");
    }

    const auto requests = server.requests();
    // Stops here on a wrong count, because requests[0] needs an element. Both requests are
    // recorded by now, as the server stores each one before it answers.
    ASSERT_EQ(requests.size(), 2u);
    const auto& request = requests[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/status?x=1");
    EXPECT_EQ(request.Header("Accept"), kAccept);
    EXPECT_EQ(request.Header("User-Agent"), kUserAgent);
    // A missing User-Agent would count as last and pass this check; the comparison of its value
    // above catches that case.
    EXPECT_LT(HeaderIndex(request, "Accept"), HeaderIndex(request, "User-Agent"));
    EXPECT_TRUE(CCurlHttpGlobal::IsInitialized());
}

// A server decides how much it sends, never how much we keep: an answer past the bound fails
// the request as soon as it passes it.
TEST(CurlHttpTest, AnAnswerLongerThanTheBoundFailsTheRequest) {
    constexpr std::size_t kBound = 4096;
    struct Case {
        const char* what;
        std::string answer;
        bool endless;
        bool passes;
    };
    // The first two rows pin the edge: 4096 bytes pass and 4097 fail. The expected message below
    // spells out 4096, so it has to change together with kBound.
    const Case cases[] = {
        {"exactly the bound", std::string(kBound, 'a'), false, true},
        {"one byte more", std::string(kBound + 1, 'a'), false, false},
        {"a body without end", "endless ", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::LoopbackHttpServer server(200, c.answer);
        ASSERT_TRUE(server.running());
        // Must come before Perform, because the server looks at this setting when it answers.
        if (c.endless) server.AnswerWithoutEnd();
        CCurlHttpQuery query(server.url(), "", 0, 30, false);
        query.SetMaxBodyBytes(kBound);
        EXPECT_EQ(query.Perform(), c.passes) << query.LastError();
        // Holds for the failing rows too: what is kept of an overlong answer may not exceed the
        // bound either.
        EXPECT_LE(query.ReceivedBody().size(), kBound);
        if (!c.passes) {
            EXPECT_EQ(query.LastError(), "the answer is longer than 4096 bytes");
        }
    }
    // Without a bound of its own a request keeps at most 64 KiB.
    test::LoopbackHttpServer endless(200, "endless ");
    // The server is now ready to send up to 256 MiB, so a client that kept everything would break
    // the size check below.
    endless.AnswerWithoutEnd();
    CCurlHttpQuery query(endless.url(), "", 0, 30, false);
    EXPECT_FALSE(query.Perform());
    EXPECT_LE(query.ReceivedBody().size(), 64u * 1024);
}

TEST(CurlHttpTest, FailuresGiveTheLastErrorAndFalse) {
    test::LoopbackHttpServer failingServer(500, "<html>boom</html>");
    test::LoopbackHttpServer redirectingServer(302, "");
    test::FullBacklogListener silentListener;
    ASSERT_TRUE(failingServer.running());
    ASSERT_TRUE(silentListener.running());

    struct Case {
        const char* what;
        std::string url;
        std::int32_t connectTimeoutMs;
        const char* errorPart;
    };
    // The port of the first row was bound and closed again, so nothing listens there. The timeout
    // row allows 300 ms for a connection that is never accepted. The file row expects an error
    // about the scheme, so a mere failure to read the path would not satisfy it.
    const std::vector<Case> cases = {
        {"server down", "http://127.0.0.1:" + std::to_string(test::UnusedLoopbackPort()) + "/", 0,
         "Couldn't connect to server"},
        {"connect timeout", silentListener.url() + "/", 300, "Timeout was reached (Failed to connect"},
        {"HTTP error status", failingServer.url() + "/", 0, "the server answered 500 Internal Server Error"},
        {"redirect, not followed", redirectingServer.url() + "/", 0, "the server answered 302 Found"},
        {"a scheme other than http and https", "file:///etc/hostname", 0, "Unsupported protocol"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CCurlHttpPost post(c.url, "", c.connectTimeoutMs, 30, false);
        post.SetFormBody("a=1");
        EXPECT_FALSE(post.Perform());
        // Only a part is compared, since libcurl's messages can carry details that vary, such as
        // the port and the elapsed time.
        EXPECT_NE(post.LastError().find(c.errorPart), std::string::npos) << post.LastError();
    }
    EXPECT_EQ(redirectingServer.requests().size(), 1u) << "the redirect was followed";
}

// A TLS server on 127.0.0.1 with the given certificate; answers "OK".
constexpr const char* kTlsServer = R"(
import socket, ssl, sys
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[1], sys.argv[2])
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(8)
print(listener.getsockname()[1], flush=True)
while True:
    client, _ = listener.accept()
    try:
        tls = context.wrap_socket(client, server_side=True)
        tls.recv(65536)
        tls.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nOK")
        tls.close()
    except Exception:
        client.close()
)";

TEST(CurlHttpTest, CertificatesAreVerifiedForPeerAndHost) {
    ScopedTempFolder dir;
    struct Case {
        const char* what;
        const char* subjectAltName;
        bool giveCaFile;
        bool expectOk;
    };
    // Neighbouring rows differ in one condition: the second gives the CA file that the first
    // lacks, and the third keeps it but names another host, so its failure points to the host
    // check.
    const std::vector<Case> cases = {
        {"self-signed, not trusted", "IP:127.0.0.1", false, false},
        {"trusted through the CA file", "IP:127.0.0.1", true, true},
        {"trusted but for another host", "DNS:other.example", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto cert = dir.path() / "cert.pem";
        const auto key = dir.path() / "key.pem";
        // Each row overwrites the same two files with a new key and certificate. The certificate
        // is signed with its own key, so the same file can serve as the CA file below.
        ASSERT_EQ(test::RunCommand("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
                                   "-subj /CN=vellumtone-test -addext subjectAltName=" + std::string(c.subjectAltName) +
                                   " -keyout " + test::ShellQuote(key.string()) + " -out " +
                                   test::ShellQuote(cert.string()) + " 2>/dev/null"),
                  0);
        test::BackgroundProcess server({"/usr/bin/python3", "-c", kTlsServer, cert.string(), key.string()});
        // The script prints its port only after listen(), so a connection made from here on finds
        // the socket open. An empty line means it did not get that far.
        const std::string port = server.ReadLine();
        ASSERT_FALSE(port.empty());

        CCurlHttpQuery query("https://127.0.0.1:" + port + "/", c.giveCaFile ? cert.string() : "", 5000, 30, false);
        EXPECT_EQ(query.Perform(), c.expectOk) << query.LastError();
        if (c.expectOk) {
            EXPECT_EQ(query.ReceivedBody(), "OK");
        } else {
            EXPECT_NE(query.LastError(), "");
        }
    }
}

}  // namespace
}  // namespace vt
