/*
 * An event filter takes the caption's left press and starts the window's move at once, without
 * waiting for a drag.
 */
#include "ui/WindowMover.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace vt::ui {

void WindowMover::Install(QWidget* caption) {
    if (caption) caption->installEventFilter(new WindowMover(caption));
}

bool WindowMover::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        auto* press = static_cast<QMouseEvent*>(event);
        auto* caption = static_cast<QWidget*>(watched);
        // windowHandle() is null until the window has a native counterpart; the press then gets
        // its normal handling.
        if (press->button() == Qt::LeftButton && caption->window()->windowHandle()) {
            caption->window()->windowHandle()->startSystemMove();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace vt::ui
