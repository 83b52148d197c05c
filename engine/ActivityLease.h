#pragma once
// What the session is doing, as one atomic state, and the lease an operation holds while it
// has the session to itself. A lease is taken by one compare-and-swap from Idle, so of two
// operations that start at once exactly one gets the session; the other is told which
// activity holds it. The lease gives the session back when it is destroyed or released.
//
// Threads: a lease belongs to the thread that took it, or to the one it was moved to. Release
// may also be called once from another thread (the playback's end) while the owner still
// holds the object: only the first release gives the session back.

#include <atomic>
#include <cstdint>

#include "base/Status.h"

namespace vt {

// Inserting is an insert-file job, from the decode of its file to the splice.
enum class Activity : std::uint8_t { Idle, Importing, Exporting, Playing, Editing, Inserting };

class ActivityLease {
public:
    // Holds nothing.
    ActivityLease() = default;
    // Takes `state` for `activity` if it is Idle; otherwise the lease holds nothing and
    // remembers the activity that held the state.
    static ActivityLease Take(std::atomic<Activity>& state, Activity activity);

    ActivityLease(ActivityLease&& other) noexcept;
    ActivityLease& operator=(ActivityLease&& other) noexcept;
    ActivityLease(const ActivityLease&) = delete;
    ActivityLease& operator=(const ActivityLease&) = delete;
    ~ActivityLease() { Release(); }

    bool held() const { return state_.load() != nullptr; }
    explicit operator bool() const { return held(); }
    // Whether this lease holds `state` for `activity`.
    bool Holds(const std::atomic<Activity>& state, Activity activity) const {
        return state_.load() == &state && activity_ == activity;
    }
    // Ok while held; after a failed take, Busy naming the activity that held the session.
    Status status() const;

    // Gives the session back (Idle). Only the first call does anything.
    void Release() noexcept;

private:
    ActivityLease(std::atomic<Activity>* state, Activity activity, Activity holder)
        : state_(state), activity_(activity), holder_(holder) {}

    std::atomic<std::atomic<Activity>*> state_{nullptr};
    Activity activity_ = Activity::Idle;
    Activity holder_ = Activity::Idle;  // who had the session when the take failed
};

// "an export", "playback" ...: the activity as the subject of a sentence.
const char* DescribeActivity(Activity activity);

}  // namespace vt
