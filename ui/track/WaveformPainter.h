#pragma once
// Draws a version's waveform on the track: each channel in a lane of its own (mono one,
// stereo two, up to eight) with a centre line; for each pixel column a bar from the smallest
// to the largest sample under it; where a sample is wider than half a pixel, the samples
// themselves joined by lines, and as dots once a sample is wider than a few pixels. Columns
// come from the panel's scale (TrackScale::SecondsAt), so any zoom unit draws alike. A pure
// function of its inputs: what it draws depends on nothing else.

#include <QColor>
#include <QRect>
#include <cstdint>

#include "ui/track/TrackScale.h"
#include "ui/track/WaveSpan.h"

class QPainter;

namespace vt::ui {

inline const QColor kWaveColor{221, 36, 33};
inline const QColor kCentreLineColor{200, 200, 200};

// Full scale reaches this many pixels of every 242 of a lane's height either side of its
// centre (99 of the 121 of a mono track's half).
inline constexpr int kFullScalePer242 = 99;
// Below this many frames per pixel the samples are drawn joined by lines ...
inline constexpr double kSampleLineFramesPerPixel = 2;
// ... and from this many pixels per sample on, each sample as a dot too.
inline constexpr double kSampleDotPixels = 4;

struct WaveformLayout {
    int height = 0;  // of the track; the lanes share it
    int channels = 1;
    int rate = 0;
    std::int64_t frames = 0;  // of the version drawn
    TrackScale scale;

    double FramesPerPixel() const { return scale.secondsPerUnit * rate / scale.pixelsPerUnit; }
    // The frames under columns [left, right] (a column shows at least one).
    std::int64_t FirstFrameAt(int x) const;
    std::int64_t EndFrameAt(int x) const;
};

// A lane's rows: its centre and how many pixels full scale reaches either side of it.
struct Lane {
    int top = 0;
    int bottom = 0;  // exclusive
    int centre = 0;
    int fullScale = 1;
    int YOf(int sample) const;
};
Lane LaneOf(int channel, int channels, int height);

// Draws the lanes' centre lines over the audio and the waveform of `span` (may be null: only
// the centre lines) over the columns of `area`. Samples joined by lines need a span of single
// frames; any other span is drawn as columns.
void PaintWaveform(QPainter& painter, const QRect& area, const WaveformLayout& layout, const WaveSpan* span);

}  // namespace vt::ui
