/*
 * Hands the stop signals to one detached thread, which takes them with sigwait and turns them into
 * a stop request, so no code runs inside a signal handler.
 */
#include "cli/StopSignals.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <thread>

namespace vt::cli {

namespace {

// Shared with the waiting thread, which lives until the process ends: never destroyed.
std::stop_source& StopSource() {
    static auto* source = new std::stop_source;
    return *source;
}
std::atomic<int> firstSignal{0};

sigset_t StopSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

}  // namespace

void StartStopSignals() {
    StopSource();
    const sigset_t set = StopSet();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set] {
        for (;;) {
            int received = 0;
            if (::sigwait(&set, &received) != 0) continue;
            int none = 0;
            // Succeeds only while the value is 0, so later signals do not replace it. Stored
            // before the request, so whoever sees the stop finds the number.
            firstSignal.compare_exchange_strong(none, received);
            StopSource().request_stop();
        }
    }).detach();
}

std::stop_token StopToken() { return StopSource().get_token(); }

int StopSignal() { return firstSignal.load(); }

}  // namespace vt::cli
