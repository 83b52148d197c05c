#pragma once
// A probe on the UI thread: a 5 ms timer that measures its own lateness. Whatever keeps the
// event loop from running (a command working on the UI thread, a long paint, a blocking wait)
// shows as a gap between two ticks; the longest gap less the period is the longest stall.
// The CPU time the UI thread used in that gap tells work from waiting: on a busy machine the
// scheduler alone can hold a ready thread back for tens of milliseconds.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <time.h>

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
        lastCpu_ = ThreadCpuNs();
        timer_.start();
    }

    // From here on the figures are those of a new step. The gap the step starts in counts
    // with it: its first tick measures from the last one before the step.
    void BeginStep() {
        worstMs_ = 0;
        worstCpuMs_ = 0;
        stalls_ = 0;
        ticks_ = 0;
    }

    // The longest time the event loop went without running the timer, beyond its period.
    double worstMs() const { return worstMs_; }
    // The UI thread's CPU time within that longest gap.
    double worstCpuMs() const { return worstCpuMs_; }
    // Ticks that came `kStallMs` or more late.
    int stalls() const { return stalls_; }
    int ticks() const { return ticks_; }

    static constexpr double kStallMs = 50.0;

private:
    static qint64 ThreadCpuNs() {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec;
    }

    void Tick() {
        const qint64 now = clock_.nsecsElapsed();
        const qint64 cpu = ThreadCpuNs();
        const double lateMs = static_cast<double>(now - lastTick_) / 1e6 - kPeriodMs;
        if (lateMs > worstMs_) {
            worstMs_ = lateMs;
            worstCpuMs_ = static_cast<double>(cpu - lastCpu_) / 1e6;
        }
        lastTick_ = now;
        lastCpu_ = cpu;
        ++ticks_;
        if (lateMs >= kStallMs) ++stalls_;
    }

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastTick_ = 0;
    qint64 lastCpu_ = 0;
    double worstMs_ = 0;
    double worstCpuMs_ = 0;
    int stalls_ = 0;
    int ticks_ = 0;
};

}  // namespace vt::bench
