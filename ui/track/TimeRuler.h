#pragma once
// The ruler above the waveform track: a white tick and a time label at the start of every
// zoom unit. Its "offset" attribute is the width of a unit in pixels and so the scale of the
// whole panel (TrackView::PixelsPerUnit reads it).

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <climits>
#include <vector>

#include "ui/look/AttributeWidget.h"
#include "ui/track/TrackScale.h"

namespace vt::ui {

class TrackView;

class TimeRuler : public AttributeWidget {
    Q_OBJECT

public:
    // Ticks end this many pixels above the bottom.
    static constexpr int kTickGap = 11;
    // Labels start this many pixels below the top.
    static constexpr int kLabelTop = 7;

    explicit TimeRuler(QWidget* parent = nullptr);

    // Attributes: "offset" (decimal or 0x hex) and "colorBkgnd".
    int PixelsPerUnit() const { return pixelsPerUnit_; }

    // The panel the ruler belongs to; until it has one the ruler counts in seconds.
    void SetTrackView(TrackView* view) { view_ = view; }
    const TrackView* trackView() const { return view_; }
    const QFont& labelFont() const { return labelFont_; }

    struct Mark {
        int k = 0;
        QRect tick;
        QRect label;
        QString text;
    };
    // The ticks and labels of a ruler `width` pixels wide and `height` high that reach into
    // columns [fromX, toX]: tick k marks the start of unit k while its x + 1 < width (at a
    // level between zoom steps, time k * MarkSeconds); a label that would pass the right edge
    // stands left of its tick. Labels of whole seconds read "mm:ss.00"; finer steps show the
    // decimals they need.
    static std::vector<Mark> Marks(int width, int height, TrackScale scale, int fromX = 0, int toX = INT_MAX);
    // The time between two marks at `secondsPerUnit`: the level itself when it is a zoom
    // step, else the next pleasant step above it.
    static double MarkSeconds(double secondsPerUnit);

protected:
    bool SetOwnAttribute(const QString& name, const QString& value) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TrackView* view_ = nullptr;
    int pixelsPerUnit_ = 0;
    QFont labelFont_;
};

}  // namespace vt::ui
