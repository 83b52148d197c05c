#pragma once
// The waveform panel's scale, shared by the track and the ruler: one zoom unit is
// `secondsPerUnit` seconds of audio and `pixelsPerUnit` pixels of panel. Every conversion
// between a time and a panel position goes through here, with one rule:
//
//   - content positions are pixel edges of the whole audio at this zoom (content x = 0 is
//     time 0; column x lies between edges x and x + 1); the time of content edge x is
//     x * secondsPerUnit / pixelsPerUnit, exactly;
//   - a time is shown at its nearest edge, halves away from zero (std::lround), so the time
//     of an edge converts back to that same edge.
//
// Content can be far wider than a widget may be (12 hours at a sample per 8 pixels is 10^10
// pixels). The track and the ruler show it through a window: their x = 0 is content edge
// `originX`. SecondsAt and XOf speak the widgets' x; ContentXOf and UnitX the content's.
//
// Whole units (ruler ticks, picture widths) are integers on both sides and need no rounding.
// A value type: a worker that needs the scale gets a copy.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vt::ui {

struct TrackScale {
    // Widget positions saturate here: far outside any widget, and the distance between two
    // of them is still an int.
    static constexpr std::int64_t kFarthestX = std::int64_t{1} << 30;

    double secondsPerUnit = 1;  // a zoom unit may be a fraction of a second
    int pixelsPerUnit = 184;
    std::int64_t originX = 0;  // the content edge at a widget's x = 0

    // The time of widget edge `x` (a fraction of a pixel is a fraction of its time).
    double SecondsAt(double x) const { return SecondsOf(x + static_cast<double>(originX)); }
    // The time `pixels` wide, wherever they are.
    double SecondsOf(double pixels) const { return pixels / pixelsPerUnit * secondsPerUnit; }
    // The content edge nearest to `seconds`; saturates far beyond any audio's length.
    std::int64_t ContentXOf(double seconds) const {
        const double x = seconds / secondsPerUnit * pixelsPerUnit;
        if (std::isnan(x)) return 0;
        return std::llround(std::clamp(x, -kLargestContentX, kLargestContentX));
    }
    // The widget edge nearest to `seconds`; saturates at +-kFarthestX.
    int XOf(double seconds) const { return WidgetX(ContentXOf(seconds)); }
    int WidgetX(std::int64_t contentX) const {
        return static_cast<int>(std::clamp<std::int64_t>(contentX - originX, -kFarthestX, kFarthestX));
    }

    // Unit k starts at content edge k * pixelsPerUnit and at time k * secondsPerUnit.
    std::int64_t UnitX(std::int64_t k) const { return k * pixelsPerUnit; }
    double UnitSeconds(std::int64_t k) const { return static_cast<double>(k) * secondsPerUnit; }

    friend bool operator==(const TrackScale&, const TrackScale&) = default;

private:
    static constexpr double kLargestContentX = 4.0e18;
};

}  // namespace vt::ui
