#pragma once
// What the window needs of the network: the text at an address, fetched without holding up
// the UI thread. The editor's entry supplies it over the program's HTTP client; ui/ speaks no
// HTTP itself.

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace vt::ui {

class ITextFetch {
public:
    // The body, or nullopt when the request failed: no connection, no answer within the
    // fetcher's time limit, or an HTTP error status.
    using Answer = std::function<void(std::optional<QByteArray> body)>;

    virtual ~ITextFetch() = default;
    // Starts fetching `url` and returns at once. `answer` runs later on the UI thread, once;
    // never when the fetcher is destroyed before the answer is in.
    virtual void Fetch(const QString& url, Answer answer) = 0;
};

}  // namespace vt::ui
