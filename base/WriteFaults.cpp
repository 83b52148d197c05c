/*
 * Keeps the armed faults in process-wide atomics: the functions that arm set a countdown or a
 * flag, and the writers' queries consume or read it.
 */
#include "base/WriteFaults.h"

#include <atomic>
#include <cerrno>
#include <csignal>

namespace vt::write_faults {

namespace {
std::atomic<bool> g_armed{false};
std::atomic<long> g_writesLeft{0};   // the write that brings this to zero fails
std::atomic<long> g_renamesLeft{0};  // likewise for moves into place
std::atomic<bool> g_failCloses{false};
std::atomic<bool> g_refuseUnnamed{false};
std::atomic<long> g_injected{0};
std::atomic<bool> g_kill{false};  // the counted write or move kills instead of failing

void Arm() {
    // Arming a second fault restarts this count but leaves the first fault set.
    g_injected.store(0);
    g_armed.store(true);
}

// True once, for the call that brings `left` to zero.
bool CountDown(std::atomic<long>& left) {
    if (!g_armed.load(std::memory_order_relaxed)) return false;
    // fetch_sub returns the old value: from 3 the calls see 3, 2 and 1, and the third fails. Later
    // calls see 0 and below, as does a counter never set.
    if (left.fetch_sub(1) != 1) return false;
    if (g_kill.load()) ::raise(SIGKILL);
    g_injected.fetch_add(1);
    errno = EIO;
    return true;
}
}  // namespace

void FailNthWrite(long n) {
    g_writesLeft.store(n);
    Arm();
}

void FailCloses() {
    g_failCloses.store(true);
    Arm();
}

void FailNthRename(long n) {
    g_renamesLeft.store(n);
    Arm();
}

void KillAtNthWrite(long n) {
    // Shared by both countdowns and kept until Disarm, so a fault armed later kills too.
    g_kill.store(true);
    FailNthWrite(n);
}

void KillAtNthRename(long n) {
    g_kill.store(true);
    FailNthRename(n);
}

// Works without arming, as UnnamedFilesRefused does not look at g_armed.
void RefuseUnnamedFiles() { g_refuseUnnamed.store(true); }

// Leaves g_injected alone, so FailuresInjected can still be read afterwards.
void Disarm() {
    g_armed.store(false);
    g_writesLeft.store(0);
    g_renamesLeft.store(0);
    g_failCloses.store(false);
    g_refuseUnnamed.store(false);
    g_kill.store(false);
}

long FailuresInjected() { return g_injected.load(); }

bool WriteShouldFail() { return CountDown(g_writesLeft); }

bool RenameShouldFail() { return CountDown(g_renamesLeft); }

bool CloseShouldFail() {
    if (!g_armed.load(std::memory_order_relaxed) || !g_failCloses.load()) return false;
    g_injected.fetch_add(1);
    errno = EIO;
    return true;
}

bool UnnamedFilesRefused() { return g_refuseUnnamed.load(std::memory_order_relaxed); }

}  // namespace vt::write_faults
