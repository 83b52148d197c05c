#pragma once
// How far one edit has come and whether it was asked to stop, from its JobControl. The edit
// counts the samples it reads or writes against those it expects to move and reports them in
// bytes through IProgressHandler::OnProgress. Only the final report (Finish), made once every
// file is written and just before the edit's last look at the stop request, reaches the total;
// a stop requested from that report still ends the edit with nothing changed.
//
// Threads: the edit's own (the thread holding the session for it).

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "base/Status.h"
#include "codec/JobControl.h"

namespace vt {

class EditProgress {
public:
    EditProgress() = default;
    EditProgress(const JobControl& control, std::string name) : control_(control), name_(std::move(name)) {}

    // The edit moves at least `samples` more samples from here on.
    void ExpectMore(std::int64_t samples) { total_ = std::max(total_, done_ + std::max<std::int64_t>(samples, 0)); }
    // `samples` more are done; false once a stop is requested.
    bool Advance(std::int64_t samples) {
        done_ += samples;
        if (control_.progress && total_ > 0) {
            control_.progress->OnProgress(name_, Bytes(std::min(done_, total_ - 1)), Bytes(total_));
        }
        return !stopRequested();
    }
    // Everything is written: the one report that reaches the total.
    void Finish() {
        done_ = total_;
        if (control_.progress) control_.progress->OnProgress(name_, Bytes(total_), Bytes(total_));
    }
    bool stopRequested() const { return control_.stopRequested(); }

    // What a stopped edit returns.
    static Status Stopped() { return Status::Fail(ErrorKind::Cancelled, "the edit was stopped"); }

private:
    static std::int64_t Bytes(std::int64_t samples) { return samples * 2; }

    JobControl control_;
    std::string name_;
    std::int64_t total_ = 0;
    std::int64_t done_ = 0;
};

}  // namespace vt
