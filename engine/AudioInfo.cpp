#include "engine/AudioInfo.h"

namespace vt {

double AudioInfo::OffsetToSeconds(std::int64_t offset) const {
    if (sampleRate <= 0 || channels <= 0) return 0.0;
    // The product is exact, so the one division rounds once.
    return static_cast<double>(offset) / (static_cast<double>(sampleRate) * static_cast<double>(samplesPerFrame()));
}

}  // namespace vt
