#pragma once
// A probe on the UI thread: a 5 ms timer that measures its own lateness. Whatever keeps the
// event loop from running (a command working on the UI thread, a long paint, a blocking wait)
// shows as a gap between two ticks; the longest gap less the period is the longest stall.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace vt::bench {

class StallProbe {
public:
    static constexpr int kPeriodMs = 5;

    StallProbe() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(kPeriodMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    }

    void Start() {
        clock_.start();
        lastTick_ = 0;
        timer_.start();
    }

    // From here on the figures are those of a new step. The gap the step starts in counts
    // with it: its first tick measures from the last one before the step.
    void BeginStep() {
        worstMs_ = 0;
        stalls_ = 0;
        ticks_ = 0;
    }

    // The longest time the event loop went without running the timer, beyond its period.
    double worstMs() const { return worstMs_; }
    // Ticks that came `kStallMs` or more late.
    int stalls() const { return stalls_; }
    int ticks() const { return ticks_; }

    static constexpr double kStallMs = 50.0;

private:
    void Tick() {
        const qint64 now = clock_.nsecsElapsed();
        const double lateMs = static_cast<double>(now - lastTick_) / 1e6 - kPeriodMs;
        lastTick_ = now;
        ++ticks_;
        worstMs_ = std::max(worstMs_, lateMs);
        if (lateMs >= kStallMs) ++stalls_;
    }

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastTick_ = 0;
    double worstMs_ = 0;
    int stalls_ = 0;
    int ticks_ = 0;
};

}  // namespace vt::bench
