#pragma once
// The editor's way of fetching a text (the update check's version number): a GET through the
// program's HTTP client (net/CurlHttp.h) on a thread of its own, limited to 10 seconds, whose
// answer is posted to the UI thread.
//
// When the fetcher goes (the editor ends) while a request still runs, the request is asked
// to stop: libcurl's progress callback sees that within about a second, also while still
// connecting, and aborts the transfer; the thread ends and its answer is dropped. So a
// hanging service holds up the end of the editor by about a second, never by the full limit.

#include <QObject>

#include <cstddef>
#include <map>
#include <thread>

#include "ui/look/TextFetch.h"

namespace vt {

class CurlTextFetch : public ui::ITextFetch {
public:
    static constexpr int kTimeoutSeconds = 10;
    // A version number is a few bytes; a longer answer is a failed check.
    static constexpr std::size_t kMaxAnswerBytes = 4096;

    CurlTextFetch() = default;
    ~CurlTextFetch() override;
    CurlTextFetch(const CurlTextFetch&) = delete;
    CurlTextFetch& operator=(const CurlTextFetch&) = delete;

    // Call on the UI thread, the thread that made the fetcher.
    void Fetch(const QString& url, Answer answer) override;

private:
    // Lives on the UI thread; the answers are posted to it, and those still queued when it
    // goes are dropped with it.
    QObject mailbox_;
    // The running requests by number; touched on the UI thread only.
    std::map<int, std::jthread> requests_;
    int nextRequest_ = 0;
};

}  // namespace vt
