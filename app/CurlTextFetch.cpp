#include "app/CurlTextFetch.h"

#include <QMetaObject>

#include <optional>
#include <string>
#include <utility>

#include "net/CurlHttp.h"

namespace vt {

namespace {

// A GET that gives up as soon as its thread is asked to stop.
class StoppableQuery : public CCurlHttpQuery {
public:
    StoppableQuery(std::string url, std::stop_token stop)
        : CCurlHttpQuery(std::move(url), {}, CurlTextFetch::kTimeoutSeconds * 1000, CurlTextFetch::kTimeoutSeconds,
                         false),
          stop_(std::move(stop)) {
        SetMaxBodyBytes(CurlTextFetch::kMaxAnswerBytes);
    }

protected:
    bool SetMethodOptions() override {
        return SetOption(CURLOPT_XFERINFOFUNCTION, &StoppableQuery::ProgressThunk) &&
               SetOption(CURLOPT_XFERINFODATA, static_cast<void*>(this)) && SetOption(CURLOPT_NOPROGRESS, 0L);
    }

private:
    // Called at least once a second during the whole transfer; non-zero aborts it.
    static int ProgressThunk(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<StoppableQuery*>(self)->stop_.stop_requested() ? 1 : 0;
    }

    std::stop_token stop_;
};

}  // namespace

CurlTextFetch::~CurlTextFetch() {
    // All at once, so that the threads end together rather than one after another.
    for (auto& [number, request] : requests_) request.request_stop();
    requests_.clear();
}

void CurlTextFetch::Fetch(const QString& url, Answer answer) {
    const int number = nextRequest_++;
    requests_.emplace(number, std::jthread([this, number, url = url.toStdString(),
                                            answer = std::move(answer)](std::stop_token stop) mutable {
        StoppableQuery query(url, stop);
        std::optional<QByteArray> body;
        if (query.Perform()) body = QByteArray::fromStdString(query.ReceivedBody());
        if (stop.stop_requested()) return;
        QMetaObject::invokeMethod(
            &mailbox_,
            [this, number, answer = std::move(answer), body = std::move(body)] {
                requests_.erase(number);  // its thread has nothing left to do but end
                answer(body);
            },
            Qt::QueuedConnection);
    }));
}

}  // namespace vt
