/*
 * Ownership is the state_ pointer itself: while it is set, the lease owes the session a return to
 * Idle. Moves and Release take it by atomic exchange, so only one caller obtains it and later
 * releases find null.
 */
#include "engine/ActivityLease.h"

#include <string>

namespace vt {

ActivityLease ActivityLease::Take(std::atomic<Activity>& state, Activity activity) {
    Activity seen = Activity::Idle;
    // A failed exchange stores the current activity in `seen`: if an export runs, status() later
    // says "an export is running".
    if (state.compare_exchange_strong(seen, activity, std::memory_order_acq_rel)) return {&state, activity, Activity::Idle};
    return {nullptr, activity, seen};
}

ActivityLease::ActivityLease(ActivityLease&& other) noexcept
    : state_(other.state_.exchange(nullptr)), activity_(other.activity_), holder_(other.holder_) {}

ActivityLease& ActivityLease::operator=(ActivityLease&& other) noexcept {
    if (this != &other) {
        // The lease held so far must be given back first; overwriting its pointer would leave that
        // session busy for good.
        Release();
        state_.store(other.state_.exchange(nullptr));
        activity_ = other.activity_;
        holder_ = other.holder_;
    }
    return *this;
}

void ActivityLease::Release() noexcept {
    // The release store pairs with the acquire in Take, so the next holder sees what this one
    // wrote.
    if (std::atomic<Activity>* state = state_.exchange(nullptr)) state->store(Activity::Idle, std::memory_order_release);
}

Status ActivityLease::status() const {
    if (held()) return Status::Ok();
    return Status::Fail(ErrorKind::Busy, std::string(DescribeActivity(holder_)) + " is running");
}

const char* DescribeActivity(Activity activity) {
    switch (activity) {
        case Activity::Importing:
            return "an import";
        case Activity::Exporting:
            return "an export";
        case Activity::Playing:
            return "playback";
        case Activity::Editing:
            return "an edit";
        case Activity::Inserting:
            return "an insertion";
        case Activity::Idle:
            break;
    }
    // Reached for Idle, the holder recorded in a lease that was never refused.
    return "nothing";
}

}  // namespace vt
