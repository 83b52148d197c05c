#pragma once
// What a front does with the progress of a playback: the editor moves its play line and
// re-enables its buttons, the CLI draws a line and returns. Called on the playback's own
// thread, never on the audio callback's; an implementation returns promptly and does not
// call back into the playback (the editor posts an event to its window).

#include <cstdint>

#include "engine/AudioInfo.h"

namespace vt {

class IPlaybackListener {
public:
    virtual ~IPlaybackListener() = default;
    // `playedFrames` have been heard since the playback of `range` started, and the frame
    // heard now is `heardFrame` of the audio: the count follows the stream's output time, not
    // what was handed to the device ahead of it, and the frame follows seeks and the loop's
    // seams. Without them the frame is the start place plus the count. Reported a few dozen
    // times a second while the count grows, and once more at the end.
    virtual void OnPlayPosition(const FrameSpan& range, std::int64_t playedFrames, std::int64_t heardFrame) = 0;
    // The device has played the last sample of the range (or failed). Not called when the
    // playback is stopped by StopPlayback.
    virtual void OnPlayFinished() = 0;
};

}  // namespace vt
