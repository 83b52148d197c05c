/*
 * Turns left presses on a watched widget into seeks: timeAt_ maps the point to a time and seek_
 * tries to move there. When seek_ accepts, the press is consumed and pressed_ is set, so the moves
 * and the release after it are kept from the widget too. When it refuses, nothing is remembered
 * and the widget gets the press.
 */
#include "ui/track/SeekClicks.h"

#include <QMouseEvent>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>

namespace vt::ui {

namespace {
// A release this far from the press is a drag: the playback moves again.
constexpr int kDragPixels = 3;
}  // namespace

SeekClicks::SeekClicks(QWidget* widget, TimeAt timeAt, SeekTo seek)
    : QObject(widget), timeAt_(std::move(timeAt)), seek_(std::move(seek)) {}

void SeekClicks::Install(QWidget* widget, TimeAt timeAt, SeekTo seek) {
    if (!widget) return;
    widget->installEventFilter(new SeekClicks(widget, std::move(timeAt), std::move(seek)));
}

double SeekClicks::SliderFractionAt(const QSlider& slider, int x) {
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.orientation = slider.orientation();
    option.minimum = slider.minimum();
    option.maximum = slider.maximum();
    option.sliderPosition = slider.sliderPosition();
    option.sliderValue = slider.value();
    option.upsideDown = slider.invertedAppearance();
    const QStyle* style = slider.style();
    const QRect groove = style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, &slider);
    const QRect handle = style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider);
    const int span = groove.width() - handle.width();
    if (span <= 0) return 0;
    // The handle's centre travels `span` pixels, starting half a handle into the groove. With a
    // groove at 0 of width 110 and a handle of 10, x = 55 gives (55 - 0 - 5) / 100 = 0.5.
    const double fraction = static_cast<double>(x - groove.x() - handle.width() / 2) / span;
    return std::clamp(fraction, 0.0, 1.0);
}

bool SeekClicks::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        // Qt sends a double click in place of the second press, so it has to seek as well.
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) return false;
            const QPoint at = mouse->position().toPoint();
            if (!seek_(timeAt_(at))) return false;
            pressed_ = true;
            pressedAt_ = at;
            return true;
        }
        case QEvent::MouseMove:
            return pressed_;
        case QEvent::MouseButtonRelease: {
            if (!pressed_) return false;
            pressed_ = false;
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            // The distance is across plus down: 2 and 1 make 3 and seek again, 1 and 1 do not.
            if ((at - pressedAt_).manhattanLength() >= kDragPixels) (void)seek_(timeAt_(at));
            return true;
        }
        default:
            return false;
    }
}

}  // namespace vt::ui
