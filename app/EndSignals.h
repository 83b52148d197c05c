#pragma once
// SIGTERM, SIGINT and SIGHUP (a logout, a kill, Ctrl+C in the terminal) end the editor on its
// UI thread instead of killing it where it stands: the handler only writes the signal's number
// into a pipe, whose reading end the event loop watches.

#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace vt {

class EndSignals {
public:
    // `onSignal` runs on the thread that made this object (the UI thread), once per signal.
    explicit EndSignals(std::function<void(int signal)> onSignal);
    ~EndSignals();
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    bool installed() const { return notifier_ != nullptr; }

private:
    std::function<void(int)> onSignal_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace vt
