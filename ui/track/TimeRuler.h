#pragma once
// The ruler above the waveform track: a white tick and a time label at the start of every
// zoom unit of its view model's scale. The layout's "offset" attribute is the width of a unit
// in pixels and so the scale of the whole panel: the ruler hands it to its model.

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <climits>
#include <vector>

#include "ui/look/AttributeWidget.h"
#include "ui/track/TrackScale.h"
#include "ui/track/TrackViewModel.h"

namespace vt::ui {

class TimeRuler : public AttributeWidget {
    Q_OBJECT

public:
    // Ticks end this many pixels above the bottom.
    static constexpr int kTickGap = 11;
    // Labels start this many pixels below the top.
    static constexpr int kLabelTop = 7;

    explicit TimeRuler(QWidget* parent = nullptr);

    // Attributes: "offset" (decimal or 0x hex) and "colorBkgnd".

    // The model the ruler draws and hands its unit width to; null gives it back its own, a
    // lone ruler's (one second per unit).
    void SetModel(TrackViewModel* model);
    TrackViewModel& model() const { return *model_; }
    bool hasOwnModel() const { return model_ == &ownModel_; }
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
    // Where the text of `mark`, `textWidth` pixels wide, starts: at its box's left, moved left
    // so that it ends where the box ends when it is wider, and kept 2 pixels inside a ruler
    // `shownWidth` pixels wide, so that it is whole.
    static int TextLeft(const Mark& mark, int textWidth, int shownWidth);
    // The columns of the ruler the panel can show: up to the audio's end, which the view never
    // scrolls past (the content beyond it, up to the panel's narrowest width, stays out of
    // view), else the whole ruler. Marks and labels stay within them.
    int ShownWidth() const;
    // The time between two marks at `secondsPerUnit`: the level itself when it is a zoom
    // step, else the next pleasant step above it.
    static double MarkSeconds(double secondsPerUnit);

protected:
    bool SetOwnAttribute(const QString& name, const QString& value) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TrackViewModel ownModel_;
    TrackViewModel* model_ = &ownModel_;
    // The layout's unit width, handed to every model the ruler is given.
    int layoutUnitWidth_ = 0;
    QFont labelFont_;
};

}  // namespace vt::ui
