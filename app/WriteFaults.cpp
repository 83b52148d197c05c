/*
 * Process-wide atomic switches and counters that tests set and writers query; a query that injects
 * a failure also counts it and sets errno.
 */
#include "app/WriteFaults.h"

#include <atomic>
#include <cerrno>

namespace vt::write_faults {

namespace {
std::atomic<bool> g_armed{false};
std::atomic<long> g_writesLeft{0};  // the write that brings this to zero fails
std::atomic<bool> g_failCloses{false};
std::atomic<long> g_injected{0};
}  // namespace

void FailNthWrite(long n) {
    g_writesLeft.store(n);
    g_injected.store(0);
    g_armed.store(true);
}

void FailCloses() {
    g_failCloses.store(true);
    g_injected.store(0);
    g_armed.store(true);
}

// Leaves g_injected as it is, so the count can still be read after disarming.
void Disarm() {
    g_armed.store(false);
    g_writesLeft.store(0);
    g_failCloses.store(false);
}

long FailuresInjected() { return g_injected.load(); }

bool WriteShouldFail() {
    if (!g_armed.load(std::memory_order_relaxed)) return false;
    // fetch_sub returns the old value: armed with 3, the calls see 3, 2, 1 and the third fails.
    if (g_writesLeft.fetch_sub(1) != 1) return false;
    g_injected.fetch_add(1);
    errno = ENOSPC;
    return true;
}

bool CloseShouldFail() {
    if (!g_armed.load(std::memory_order_relaxed) || !g_failCloses.load()) return false;
    g_injected.fetch_add(1);
    errno = EIO;
    return true;
}

}  // namespace vt::write_faults
