/*
 * Works out the placement as plain rectangles first, then applies its size and corner to the
 * widget.
 */
#include "ui/window/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace vt::ui {

QRect FittedGeometry(QSize wanted, QSize minimum, const QRect& available) {
    // The minimum is applied last and wins: wanted 1200, available 1000, minimum 1100 gives 1100.
    const QSize size(std::max(std::min(wanted.width(), available.width()), minimum.width()),
                     std::max(std::min(wanted.height(), available.height()), minimum.height()));
    QRect placed(QPoint(0, 0), size);
    placed.moveCenter(available.center());
    // Centring an oversized window gives a negative offset; this pushes the excess right and down.
    placed.moveLeft(std::max(placed.left(), available.left()));
    placed.moveTop(std::max(placed.top(), available.top()));
    return placed;
}

void PlaceOnScreen(QWidget& window) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    // minimumSizeHint can be invalid (-1), so the larger of both minimums counts.
    const QRect placed = FittedGeometry(window.size(), window.minimumSizeHint().expandedTo(window.minimumSize()),
                                        screen->availableGeometry());
    window.resize(placed.size());
    window.move(placed.topLeft());
}

}  // namespace vt::ui
