#pragma once
// A stretch of one version's waveform at one resolution: entries of `step` frames from
// `firstFrame` on, each the smallest and largest sample of every channel. A whole level of the
// summary is one (step 4096 or 65536 from frame 0); so are the samples under a close view
// (step 1, where smallest and largest are the sample itself). Immutable once made: the track
// and the reader's thread share them through shared_ptr<const WaveSpan>.

#include <cstdint>

#include "engine/PeakSummary.h"

namespace vt::ui {

struct WaveSpan {
    std::int64_t firstFrame = 0;
    std::int64_t step = 1;  // frames per entry
    int channels = 1;
    PeakLevel pairs;  // entry e, channel c: pairs[e * channels + c]

    std::int64_t entries() const { return channels > 0 ? static_cast<std::int64_t>(pairs.size()) / channels : 0; }
    std::int64_t endFrame() const { return firstFrame + entries() * step; }
    // True when it holds every frame of [first, end) (clipped to the audio's `frames`).
    bool Covers(std::int64_t first, std::int64_t end, std::int64_t frames) const {
        first = first < 0 ? 0 : first;
        end = end > frames ? frames : end;
        return first >= end || (firstFrame <= first && endFrame() >= end);
    }
};

}  // namespace vt::ui
