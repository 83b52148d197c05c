#pragma once
// Where a decode delivers its audio: working PCM (interleaved signed 16-bit) in order, as one
// run of consecutive frames. Its owner opens it for the decoded format and drops what arrived
// when the decode fails; the decode only appends and, at a good end, commits. A sink stands
// for a place, not for a whole file, so a file decoded in pieces gives each piece a sink that
// writes at that piece's own place.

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

// Where a decode in pieces delivers its audio: one sink per piece, each a run of consecutive
// frames at the piece's own place in the whole. The owner drops everything when the decode
// fails.
class IPieceSinks {
public:
    virtual ~IPieceSinks() = default;
    // The sink of piece `piece`, whose first frame is frame `firstFrame` of the whole; called
    // once per piece, on that piece's own thread, before its first sample. Null when none can
    // be made (the decode fails with WriteFailed). A piece's Commit means only that the piece
    // is complete.
    virtual IPcmSink* OpenPiece(int piece, std::int64_t firstFrame) = 0;
    // Drops what every piece delivered: the decode starts over in one piece. False when that
    // fails.
    virtual bool Restart() = 0;
    // Called once, after every piece committed and they were found to join without gap or
    // overlap into `frames` frames: the whole becomes lasting.
    virtual Status Commit(std::int64_t frames) = 0;
};

}  // namespace vt
