/*
 * Paints the part of a waveform that falls in a given area, with one horizontal lane per channel.
 * PaintWaveform clips the area to the audio, draws the centre lines, then hands the span to
 * PaintSamples for close views of single frames or to PaintColumns otherwise. Both turn pixel
 * columns into frame ranges through WaveformLayout and sample values into heights through
 * Lane::YOf. They index the span's pairs with the layout's channel count, so they rely on
 * PaintWaveform having checked that the two counts agree.
 */
#include "ui/track/WaveformPainter.h"

#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <vector>

namespace vt::ui {

namespace {

// The sample magnitude drawn at a lane's fullScale: -32768 lands exactly fullScale pixels below
// the centre.
constexpr double kFullScale = 32768;

// Rounds toward minus infinity where plain division rounds toward zero: -5 by 4 gives -2, not -1.
// The divisor must be positive.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Columns: a bar from the smallest to the largest sample of each channel under each column.
void PaintColumns(QPainter& painter, int left, int right, const WaveformLayout& layout, const WaveSpan& span,
                  const std::vector<Lane>& lanes) {
    const int channels = layout.channels;
    const std::int64_t entries = span.entries();
    std::vector<QRect> bars;
    bars.reserve(static_cast<std::size_t>(right - left + 1) * lanes.size());
    std::vector<PeakPair> folded(static_cast<std::size_t>(channels));
    for (int x = left; x <= right; ++x) {
        const std::int64_t f0 = layout.FirstFrameAt(x);
        // First frames don't decrease with x, so no later column can hold audio either.
        if (f0 >= layout.frames) break;
        const std::int64_t f1 = std::min(layout.EndFrameAt(x), layout.frames);
        const std::int64_t e0 = std::max<std::int64_t>(FloorDiv(f0 - span.firstFrame, span.step), 0);
        // The end is rounded up so that a partly covered entry counts. With step 4096 from frame
        // 0, frames 5000 to 9000 take entries 1 and 2, so a bar may include peaks from just
        // outside its column.
        const std::int64_t e1 = std::min(FloorDiv(f1 - span.firstFrame + span.step - 1, span.step), entries);
        // A column the span doesn't reach gets no bar and keeps just its centre line.
        if (e0 >= e1) continue;
        std::fill(folded.begin(), folded.end(), PeakPair{});
        for (std::int64_t e = e0; e < e1; ++e) {
            const PeakPair* pairs = &span.pairs[static_cast<std::size_t>(e * channels)];
            for (int c = 0; c < channels; ++c) folded[static_cast<std::size_t>(c)].Fold(pairs[c]);
        }
        for (int c = 0; c < channels; ++c) {
            const PeakPair& pair = folded[static_cast<std::size_t>(c)];
            if (pair.empty()) continue;
            const Lane& lane = lanes[static_cast<std::size_t>(c)];
            const int top = lane.YOf(pair.max);
            const int bottom = lane.YOf(pair.min);
            // The extra 1 counts both end rows, so silence still gives a bar one pixel high.
            bars.emplace_back(x, top, 1, bottom - top + 1);
        }
    }
    // Without a pen the rectangles fill exactly their own size; an outline would make each a pixel
    // wider and higher.
    painter.setPen(Qt::NoPen);
    painter.setBrush(kWaveColor);
    painter.drawRects(bars.data(), static_cast<int>(bars.size()));
}

// Samples: a line through every sample of each channel, and a dot on each when they are wide.
void PaintSamples(QPainter& painter, int left, int right, const WaveformLayout& layout, const WaveSpan& span,
                  const std::vector<Lane>& lanes) {
    const int channels = layout.channels;
    // One sample either side of the area, so the lines run on into the neighbouring columns.
    const std::int64_t first = std::max({layout.FirstFrameAt(left) - 1, span.firstFrame, std::int64_t{0}});
    // Clamping to the span keeps the pair index below within bounds; it equals the frame's offset
    // because this runs only at step 1.
    const std::int64_t end = std::min({layout.EndFrameAt(right) + 1, span.endFrame(), layout.frames});
    if (first >= end) return;
    const double pixelsPerFrame = 1 / layout.FramesPerPixel();
    const bool dots = pixelsPerFrame >= kSampleDotPixels;
    QPolygonF line;
    line.reserve(static_cast<qsizetype>(end - first));
    for (int c = 0; c < channels; ++c) {
        const Lane& lane = lanes[static_cast<std::size_t>(c)];
        line.clear();
        for (std::int64_t f = first; f < end; ++f) {
            const PeakPair& pair = span.pairs[static_cast<std::size_t>((f - span.firstFrame) * channels + c)];
            // The sample's time is its frame's start: the edge XOf puts that time on.
            const double x = layout.scale.XOf(static_cast<double>(f) / layout.rate) + 0.5;
            line.append(QPointF(x, lane.YOf(pair.max) + 0.5));
        }
        painter.setPen(QPen(kWaveColor, 1, Qt::SolidLine, Qt::FlatCap));
        painter.setBrush(Qt::NoBrush);
        // A polyline needs two points to draw anything, so a lone sample is drawn as a point.
        if (line.size() == 1) {
            painter.drawPoint(line.front());
        } else {
            painter.drawPolyline(line);
        }
        // The samples' own pixels, whatever the line's ends leave out; a dot when they are wide.
        const double size = dots ? 3 : 1;
        for (const QPointF& p : line) painter.fillRect(QRectF(p.x() - size / 2, p.y() - size / 2, size, size), kWaveColor);
    }
}

}  // namespace

// Rounding down picks the frame sounding at the column's left edge: at 44.1 kHz, 0.00003 s is
// frame position 1.3, so frame 1.
std::int64_t WaveformLayout::FirstFrameAt(int x) const {
    return static_cast<std::int64_t>(std::floor(scale.SecondsAt(x) * rate));
}

// The end is exclusive and normally equals the next column's first frame, so neighbours neither
// skip nor share frames. A column from frame position 10.2 to 10.7 would be empty; the minimum
// gives it 10 to 11.
std::int64_t WaveformLayout::EndFrameAt(int x) const {
    // A column narrower than a frame still shows the frame it lies in.
    return std::max(static_cast<std::int64_t>(std::floor(scale.SecondsAt(x + 1) * rate)), FirstFrameAt(x) + 1);
}

// Widget y grows downward, so positive samples are subtracted to rise above the centre. With
// fullScale 100, sample 16384 sits 50 pixels up.
int Lane::YOf(int sample) const {
    return centre - static_cast<int>(std::lround(sample * fullScale / kFullScale));
}

Lane LaneOf(int channel, int channels, int height) {
    channels = std::max(channels, 1);
    Lane lane;
    // Multiplying before dividing makes lanes meet without gaps and spreads the remainder: two
    // channels in 101 pixels get 0 to 50 and 50 to 101, the bottom being exclusive.
    lane.top = channel * height / channels;
    lane.bottom = (channel + 1) * height / channels;
    lane.centre = lane.top + (lane.bottom - lane.top) / 2;
    lane.fullScale = std::max(1, kFullScalePer242 * (lane.bottom - lane.top) / 242);
    return lane;
}

void PaintWaveform(QPainter& painter, const QRect& area, const WaveformLayout& layout, const WaveSpan* span) {
    if (layout.channels < 1 || layout.rate <= 0 || layout.frames <= 0 || area.isEmpty()) return;
    std::vector<Lane> lanes;
    for (int c = 0; c < layout.channels; ++c) lanes.push_back(LaneOf(c, layout.channels, layout.height));

    // The centre lines run as far as the audio does.
    const int audioEnd = layout.scale.XOf(static_cast<double>(layout.frames) / layout.rate);
    const int left = std::max(area.left(), 0);
    // QRect::right() is the last pixel inside the area, hence the audio's end minus one.
    const int right = std::min(area.right(), audioEnd - 1);
    if (left > right) return;
    for (const Lane& lane : lanes) painter.fillRect(QRect(left, lane.centre, right - left + 1, 1), kCentreLineColor);
    // The centre lines are already drawn, so a waveform not yet available still shows them. A span
    // with another channel count would be read with the wrong stride.
    if (!span || span->channels != layout.channels) return;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Both conditions matter: coarser entries have no single samples to join, and step 1 data seen
    // from further out still needs folding into columns.
    if (span->step == 1 && layout.FramesPerPixel() < kSampleLineFramesPerPixel) {
        PaintSamples(painter, left, right, layout, *span, lanes);
    } else {
        PaintColumns(painter, left, right, layout, *span, lanes);
    }
    painter.restore();
}

}  // namespace vt::ui
