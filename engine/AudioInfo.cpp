#include "engine/AudioInfo.h"

#include <cmath>
#include <limits>

namespace vt {

std::int64_t AudioInfo::SecondsToOffset(double seconds) const {
    const std::int64_t frame = samplesPerFrame();
    const double exact = std::floor(static_cast<double>(sampleRate) * seconds * static_cast<double>(frame) + 0.5);
    // Out-of-range times saturate: converting them would be undefined.
    if (!(exact > 0)) return 0;
    if (exact >= 9.0e18) return WholeFrames(std::numeric_limits<std::int64_t>::max());
    return WholeFrames(static_cast<std::int64_t>(exact));
}

double AudioInfo::OffsetToSeconds(std::int64_t offset) const {
    if (sampleRate <= 0 || channels <= 0) return 0.0;
    // The product is exact, so the one division rounds once.
    return static_cast<double>(offset) / (static_cast<double>(sampleRate) * static_cast<double>(samplesPerFrame()));
}

}  // namespace vt
