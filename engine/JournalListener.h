#pragma once
// Hears that the session's journal could not be written (a full or failing disk), so that the
// user learns a crash would now restore an earlier state. Called on the session's thread,
// once for each run of failures: a write that succeeds again re-arms it.

#include "base/Status.h"

namespace vt {

class IJournalListener {
public:
    virtual ~IJournalListener() = default;
    virtual void OnJournalNotWritten(const Status& why) = 0;
};

}  // namespace vt
