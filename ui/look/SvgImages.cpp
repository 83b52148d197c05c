/*
 * Finds labels that name an SVG file and gives each one a painter object that watches its events.
 * The painter renders the file into a pixmap of the label's size in device pixels and sets it on
 * the label, checking again at each resize and paint. The label is the painter's parent, so both
 * go together.
 */
#include "ui/look/SvgImages.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <cmath>

namespace vt::ui {

namespace {

constexpr char kSvgProperty[] = "svgImage";

// Redraws its label's picture before a paint when the label's size or pixel ratio changed.
class SvgLabelPainter : public QObject {
public:
    SvgLabelPainter(QLabel* label, const QString& file) : QObject(label), label_(label), renderer_(file) {
        Redraw();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint || event->type() == QEvent::Resize) Redraw();
        // The event is never consumed, so the label goes on to paint the pixmap that was just
        // refreshed.
        return false;
    }

private:
    void Redraw() {
        const qreal ratio = label_->devicePixelRatioF();
        const QSize size = label_->size();
        // Setting a pixmap makes the label repaint, which leads back here; without the comparison
        // each paint would cause another. The initial ratio of 0 matches no screen, so the first
        // non-empty size is drawn.
        if (size.isEmpty() || (size == drawnSize_ && ratio == drawnRatio_)) return;
        drawnSize_ = size;
        drawnRatio_ = ratio;
        // Rounded up so that a fraction of a pixel is not cut off: a width of 33 at ratio 1.25 is
        // 41.25 and becomes 42.
        QPixmap picture(QSize(static_cast<int>(std::ceil(size.width() * ratio)),
                              static_cast<int>(std::ceil(size.height() * ratio))));
        picture.fill(Qt::transparent);
        {
            QPainter painter(&picture);
            renderer_.render(&painter, QRectF(QPointF(0, 0), picture.size()));
        }
        // Set only after drawing, because the render rectangle above is in device pixels; with the
        // ratio set earlier the painter would scale it again.
        picture.setDevicePixelRatio(ratio);
        label_->setPixmap(picture);
    }

    QLabel* label_;
    QSvgRenderer renderer_;
    QSize drawnSize_;
    qreal drawnRatio_ = 0;
};

void Attach(QLabel* label) {
    const QString file = label->property(kSvgProperty).toString();
    if (file.isEmpty()) return;
    label->setScaledContents(false);
    label->installEventFilter(new SvgLabelPainter(label, file));
}

}  // namespace

void DrawSvgImages(QWidget* root) {
    if (auto* label = qobject_cast<QLabel*>(root)) Attach(label);
    for (QLabel* label : root->findChildren<QLabel*>()) Attach(label);
}

}  // namespace vt::ui
