#include "tests/net/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace vt::test {

namespace {

// Limits each wait for more bytes, not the whole request. A silent client can hold the only server
// thread this long, and the destructor's join with it.
constexpr int kReadTimeoutMs = 10000;

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Binds a listening socket to 127.0.0.1 on a free port; returns the port or 0.
int ListenOnLoopback(UniqueFd& socketFd, int backlog) {
    socketFd = UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socketFd.valid()) return 0;
    sockaddr_in address = Loopback(0);
    if (::bind(socketFd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 0;
    if (::listen(socketFd.get(), backlog) != 0) return 0;
    socklen_t length = sizeof address;
    // Binding to port 0 lets the system choose, so the address is read back to learn which port it
    // took.
    if (::getsockname(socketFd.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    return ntohs(address.sin_port);
}

// False covers a timeout, an error and a connection closed by the client; callers give up the
// request in all three cases.
bool ReadMore(int fd, std::string& data) {
    pollfd wait{fd, POLLIN, 0};
    if (::poll(&wait, 1, kReadTimeoutMs) <= 0) return false;
    char chunk[4096];
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got <= 0) return false;
    data.append(chunk, static_cast<std::size_t>(got));
    return true;
}

bool SendAll(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        // send may take only part of the data, hence the loop. Without MSG_NOSIGNAL, a client that
        // hangs up would raise SIGPIPE, which by default ends the whole test process.
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// The status line of an answer with `status`, and for a redirect a place to go to, which a
// client must not follow: it is this server again, so a followed one shows as a second request.
std::string StatusLine(int status) {
    // A status without a phrase of its own, such as 404, goes out as "404 Answer".
    const char* reason = status == 200 ? "OK" : status == 302 ? "Found" : status == 500 ? "Internal Server Error" : "Answer";
    std::string line = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
    if (status >= 300 && status < 400) line += "Location: /moved\r\n";
    return line;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Ignores case in the name and returns the first match. A missing header and an empty one both
// give an empty string.
std::string HttpRequest::Header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (key.size() == name.size() && ::strncasecmp(key.data(), name.data(), name.size()) == 0) return value;
    }
    return {};
}

LoopbackHttpServer::LoopbackHttpServer(int status, std::string answer) : m_status(status), m_answer(std::move(answer)) {
    int stopPipe[2];
    // The pipe has to exist before the thread starts, since Serve polls it from its first round.
    // If the pipe or the socket fails, no thread is started.
    if (::pipe2(stopPipe, O_CLOEXEC) != 0) return;
    m_stopRead = UniqueFd(stopPipe[0]);
    m_stopWrite = UniqueFd(stopPipe[1]);
    m_port = ListenOnLoopback(m_listen, 16);
    if (m_port != 0) m_thread = std::thread(&LoopbackHttpServer::Serve, this);
}

LoopbackHttpServer::~LoopbackHttpServer() {
    if (m_thread.joinable()) {
        const char stop = 's';
        // Wakes the poll in Serve, which has no timeout; without this byte the join could wait
        // forever. A connection being handled is finished first.
        [[maybe_unused]] const ssize_t n = ::write(m_stopWrite.get(), &stop, 1);
        m_thread.join();
    }
}

std::vector<HttpRequest> LoopbackHttpServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void LoopbackHttpServer::Serve() {
    for (;;) {
        pollfd waits[2] = {{m_listen.get(), POLLIN, 0}, {m_stopRead.get(), POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Checked before accepting, so a stop wins over connections still in the queue.
        if (waits[1].revents != 0) return;
        UniqueFd client(::accept4(m_listen.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (client.valid()) HandleConnection(client.get());
    }
}

void LoopbackHttpServer::HandleConnection(int fd) {
    std::string data;
    std::size_t headerEnd;
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
        if (!ReadMore(fd, data)) return;
    }

    HttpRequest request;
    const std::string head = data.substr(0, headerEnd);
    std::size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    // For "GET /status?x=1 HTTP/1.1" the spaces are at 3 and 15, so the target is the 15 - 3 - 1 =
    // 11 characters from index 4.
    const std::size_t firstSpace = requestLine.find(' ');
    const std::size_t secondSpace = requestLine.find(' ', firstSpace + 1);
    request.method = requestLine.substr(0, firstSpace);
    request.target = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    // The head was cut before the blank line, so its last header has no line end after it: lineEnd
    // becomes npos and the loop stops after that line. Because lineEnd moves on before the colon
    // test, a skipped line cannot repeat.
    while (lineEnd != std::string::npos) {
        const std::size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::size_t valueStart = colon + 1;
        while (valueStart < line.size() && line[valueStart] == ' ') ++valueStart;
        request.headers.emplace_back(line.substr(0, colon), line.substr(valueStart));
    }

    // A client that sent this header may hold its body back until it gets this interim answer.
    if (::strcasecmp(request.Header("Expect").c_str(), "100-continue") == 0)
        SendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n");
    const std::size_t bodyLength = std::strtoull(request.Header("Content-Length").c_str(), nullptr, 10);
    // Skips the four bytes of the blank line. Part of the body may have arrived with the headers,
    // so only the rest is read below; a body cut short leaves no record.
    request.body = data.substr(headerEnd + 4);
    while (request.body.size() < bodyLength) {
        if (!ReadMore(fd, request.body)) return;
    }

    {
        std::lock_guard lock(m_mutex);
        // Stored before the answer goes out, so a client that has its answer can count on finding
        // the request in requests().
        m_requests.push_back(request);
    }
    if (m_endless.load()) {
        // No length: the body ends when the connection does, after 256 MiB or when the client
        // hangs up.
        SendAll(fd, StatusLine(m_status) + "Content-Type: text/plain\r\n" +
                        "Connection: close\r\n\r\n");
        // The answer must not be empty in this mode, as the block grows only by it. "endless " has
        // 8 bytes, so 8192 copies make exactly 65536.
        std::string block;
        while (block.size() < 65536) block += m_answer;
        for (std::size_t sent = 0; sent < (std::size_t{256} << 20) && SendAll(fd, block); sent += block.size()) {
        }
        return;
    }
    // The length counts bytes, not characters, so UTF-8 text such as "你好" counts as 6.
    SendAll(fd, StatusLine(m_status) + "Content-Type: text/plain; charset=utf-8\r\n" +
                    "Content-Length: " + std::to_string(m_answer.size()) + "\r\nConnection: close\r\n\r\n" + m_answer);
}

int UnusedLoopbackPort() {
    UniqueFd probe;
    return ListenOnLoopback(probe, 1);  // closed again when `probe` goes
}

FullBacklogListener::FullBacklogListener() {
    // With a backlog of 0 the queue holds one connection; one more attempt stays unanswered.
    const int port = ListenOnLoopback(m_listen, 0);
    if (port == 0) return;
    const sockaddr_in address = Loopback(port);
    for (int i = 0; i < 2; ++i) {
        // Non-blocking, because the second connect gets no answer and would otherwise hold up the
        // constructor. The sockets are kept in m_queued so that both attempts last as long as the
        // listener.
        UniqueFd client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        ::connect(client.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
        m_queued.push_back(std::move(client));
    }
    m_port = port;
}

std::string UrlDecode(std::string_view text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            decoded += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            // "%41" gives 4 * 16 + 1 = 65, the letter A. An incomplete or non-hex sequence such as
            // "%4" is kept as it stands.
            decoded += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

// Splits at '&' and '=' before decoding, so an encoded "%26" stays inside its value. Order and
// duplicates are kept: "a=1&b" gives a with "1" and b with an empty value.
std::vector<std::pair<std::string, std::string>> ParseForm(std::string_view body) {
    std::vector<std::pair<std::string, std::string>> fields;
    while (!body.empty()) {
        const std::size_t amp = body.find('&');
        const std::string_view field = body.substr(0, amp);
        const std::size_t eq = field.find('=');
        fields.emplace_back(UrlDecode(field.substr(0, eq)),
                            eq == std::string_view::npos ? std::string() : UrlDecode(field.substr(eq + 1)));
        // Needed before the next line: npos + 1 wraps to 0, so nothing would be removed and the
        // loop would not end.
        if (amp == std::string_view::npos) break;
        body.remove_prefix(amp + 1);
    }
    return fields;
}

}  // namespace vt::test
