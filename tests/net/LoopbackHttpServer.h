#pragma once
// HTTP peers on 127.0.0.1 for the network tests: a small server that records every request and
// answers each with a fixed status and body (a 3xx with a Location back to itself), a port nobody listens on, and a listener whose
// accept queue is full so that connecting to it hangs.

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/UniqueFd.h"

namespace vt::test {

struct HttpRequest {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;  // in the order they arrived
    std::string body;

    // The value of the first header of that name (any case), or "" when there is none.
    std::string Header(std::string_view name) const;
};

class LoopbackHttpServer {
public:
    explicit LoopbackHttpServer(int status = 200, std::string answer = "OK");
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    bool running() const { return m_port != 0; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    std::vector<HttpRequest> requests() const;
    // From now on, answers with the answer text repeated without end (no length given), as a
    // broken or hostile server might.
    void AnswerWithoutEnd() { m_endless.store(true); }

private:
    void Serve();
    void HandleConnection(int fd);

    int m_status;
    std::string m_answer;
    std::atomic<bool> m_endless{false};
    int m_port = 0;
    UniqueFd m_listen;
    UniqueFd m_stopRead;
    UniqueFd m_stopWrite;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<HttpRequest> m_requests;
};

// A loopback port that was free a moment ago: connecting to it is refused.
int UnusedLoopbackPort();

// A listener that never accepts, with its accept queue already full: the kernel drops every
// further connection attempt, so a client's connect runs into its timeout.
class FullBacklogListener {
public:
    FullBacklogListener();
    bool running() const { return m_port != 0; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port); }

private:
    int m_port = 0;
    UniqueFd m_listen;
    std::vector<UniqueFd> m_queued;
};

// Decodes a percent-encoded form value ("+" is a space).
std::string UrlDecode(std::string_view text);

// Splits a form body into its name=value pairs, decoded, in their order.
std::vector<std::pair<std::string, std::string>> ParseForm(std::string_view body);

}  // namespace vt::test
