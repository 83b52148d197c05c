#pragma once
// A probe on the UI thread: a 5 ms timer that measures its own lateness. Whatever keeps the
// event loop from running (a command working on the UI thread, a long paint, a blocking wait)
// shows as a gap between two ticks; the longest gap less the period is the longest stall.
// What the UI thread did within that gap tells work from waiting: its CPU time, and the time it
// was ready but waited for a core (the kernel's schedstat), since on a busy machine the
// scheduler alone can hold a ready thread back for tens of milliseconds. The rest of the gap
// it was blocked (a lock, the disk).

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace vt::bench {

class StallProbe {
public:
    static constexpr int kPeriodMs = 5;

    StallProbe(const StallProbe&) = delete;
    StallProbe& operator=(const StallProbe&) = delete;
    ~StallProbe() {
        if (schedstat_ >= 0) ::close(schedstat_);
    }

    StallProbe() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(kPeriodMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    }

    // On the thread it measures (the UI thread).
    void Start() {
        schedstat_ = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
        clock_.start();
        lastTick_ = 0;
        lastCpu_ = ThreadCpuNs();
        lastQueued_ = QueuedNs();
        timer_.start();
    }

    // From here on the figures are those of a new step. The gap the step starts in counts
    // with it: its first tick measures from the last one before the step.
    void BeginStep() {
        worstMs_ = 0;
        worstCpuMs_ = 0;
        worstQueuedMs_ = -1;
        stalls_ = 0;
        ticks_ = 0;
    }

    // The longest time the event loop went without running the timer, beyond its period.
    double worstMs() const { return worstMs_; }
    // The UI thread's CPU time within that longest gap.
    double worstCpuMs() const { return worstCpuMs_; }
    // The time within it the UI thread was ready but had no core; -1 where the kernel does
    // not tell.
    double worstQueuedMs() const { return worstQueuedMs_; }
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

    // The second field of schedstat: nanoseconds spent waiting on a run queue; -1 unknown.
    qint64 QueuedNs() const {
        if (schedstat_ < 0) return -1;
        char text[96] = {};
        if (::pread(schedstat_, text, sizeof text - 1, 0) <= 0) return -1;
        long long run = 0;
        long long queued = 0;
        return std::sscanf(text, "%lld %lld", &run, &queued) == 2 ? queued : -1;
    }

    void Tick() {
        const qint64 now = clock_.nsecsElapsed();
        const qint64 cpu = ThreadCpuNs();
        const qint64 queued = QueuedNs();
        const double lateMs = static_cast<double>(now - lastTick_) / 1e6 - kPeriodMs;
        if (lateMs > worstMs_) {
            worstMs_ = lateMs;
            worstCpuMs_ = static_cast<double>(cpu - lastCpu_) / 1e6;
            worstQueuedMs_ = queued >= 0 && lastQueued_ >= 0 ? static_cast<double>(queued - lastQueued_) / 1e6 : -1;
        }
        lastTick_ = now;
        lastCpu_ = cpu;
        lastQueued_ = queued;
        ++ticks_;
        if (lateMs >= kStallMs) ++stalls_;
    }

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastTick_ = 0;
    qint64 lastCpu_ = 0;
    qint64 lastQueued_ = -1;
    int schedstat_ = -1;
    double worstMs_ = 0;
    double worstCpuMs_ = 0;
    double worstQueuedMs_ = -1;
    int stalls_ = 0;
    int ticks_ = 0;
};

}  // namespace vt::bench
