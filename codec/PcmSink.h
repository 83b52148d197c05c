#pragma once
// Where a decode delivers its audio: working PCM (interleaved signed 16-bit) in order, as one
// run of consecutive frames. Its owner opens it for the decoded format and drops what arrived
// when the decode fails; the decode only appends and, at a good end, commits. A sink stands
// for a place, not for a whole file, so one file decoded in parts could give each part a sink
// that writes at that part's own place.

#include <cstddef>
#include <cstdint>

#include "base/Status.h"

namespace vt {

class IPcmSink {
public:
    virtual ~IPcmSink() = default;
    // Takes `count` samples (whole frames); false once the sink cannot keep them, which ends
    // the decode with WriteFailed.
    virtual bool Append(const std::int16_t* samples, std::size_t count) = 0;
    // Called once, after the last sample of a decode that succeeded: the audio becomes
    // lasting. Its failure is the decode's failure.
    virtual Status Commit() = 0;
};

}  // namespace vt
