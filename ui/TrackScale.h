#pragma once
// The waveform panel's scale, shared by the track and the ruler: one zoom unit is
// `secondsPerUnit` seconds of audio and `pixelsPerUnit` pixels of panel. Every conversion
// between a time and a panel position goes through here, with one rule:
//
//   - positions are pixel edges of the content (x = 0 is time 0; column x lies between edges
//     x and x + 1); the time of edge x is x * secondsPerUnit / pixelsPerUnit, exactly;
//   - a time is shown at its nearest edge, halves away from zero (std::lround), so the time
//     of an edge converts back to that same edge.
//
// Whole units (ruler ticks, picture widths) are integers on both sides and need no rounding.
// A value type: a worker that needs the scale gets a copy.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vt::ui {

struct TrackScale {
    double secondsPerUnit = 1;  // a zoom unit may be a fraction of a second
    int pixelsPerUnit = 184;

    // The time of edge `x` (a fraction of a pixel is a fraction of its time).
    double SecondsAt(double x) const { return x / pixelsPerUnit * secondsPerUnit; }
    // The edge nearest to `seconds`; saturates at the int range.
    int XOf(double seconds) const {
        const double x = seconds / secondsPerUnit * pixelsPerUnit;
        if (std::isnan(x)) return 0;
        return static_cast<int>(std::lround(std::clamp(x, -kLargestX, kLargestX)));
    }

    // Unit k starts at edge k * pixelsPerUnit and at time k * secondsPerUnit.
    std::int64_t UnitX(std::int64_t k) const { return k * pixelsPerUnit; }
    double UnitSeconds(std::int64_t k) const { return static_cast<double>(k) * secondsPerUnit; }

    friend bool operator==(const TrackScale&, const TrackScale&) = default;

private:
    static constexpr double kLargestX = 2147483647.0;
};

}  // namespace vt::ui
