#pragma once
// The first summary level a run of interleaved samples should have, computed the plain way.

#include <cstdint>
#include <vector>

#include "engine/PeakSummary.h"

namespace vt::test {

inline PeakLevel ExpectedPeaks(const std::vector<std::int16_t>& samples, int channels) {
    const auto c = static_cast<std::size_t>(channels);
    const std::size_t block = static_cast<std::size_t>(kPeakBlockFrames) * c;
    PeakLevel level((samples.size() + block - 1) / block * c);
    for (std::size_t i = 0; i < samples.size(); ++i) level[i / block * c + i % c].Fold(samples[i]);
    for (PeakPair& pair : level) {
        if (pair.empty()) pair = PeakPair{0, 0};
    }
    return level;
}

}  // namespace vt::test
