/*
 * Two event filters stand in for the frame a frameless window lacks. WindowMover remembers a left
 * press, and only a move beyond the drag distance turns it into a system move; the release, a
 * double click or the start of the move clears the press. ResizeBorders keeps no state: EdgesAt
 * derives the edges from each mouse position, a press starts a system resize and a move sets the
 * pointer.
 */
#include "ui/controls/WindowMover.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace vt::ui {

void WindowMover::Install(QWidget* caption, std::function<void()> onDoubleClick) {
    if (!caption) return;
    auto* mover = new WindowMover(caption);
    mover->onDoubleClick_ = std::move(onDoubleClick);
    caption->installEventFilter(mover);
}

bool WindowMover::eventFilter(QObject* watched, QEvent* event) {
    auto* caption = static_cast<QWidget*>(watched);
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* press = static_cast<QMouseEvent*>(event);
            if (press->button() != Qt::LeftButton) break;
            pressed_ = true;
            pressedAt_ = press->globalPosition().toPoint();
            return true;
        }
        case QEvent::MouseMove: {
            auto* move = static_cast<QMouseEvent*>(event);
            if (!pressed_ || !(move->buttons() & Qt::LeftButton)) break;
            // The distance adds both axes: with a drag distance of 10, 6 across and 3 down (9)
            // still waits, 6 and 4 starts the move.
            if ((move->globalPosition().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance()) {
                return true;
            }
            // Cleared before the window system takes over the mouse, as the release may not arrive
            // here; later moves then cannot start a second move.
            pressed_ = false;
            if (QWindow* window = caption->window()->windowHandle()) window->startSystemMove();
            return true;
        }
        case QEvent::MouseButtonRelease:
            pressed_ = false;
            break;
        case QEvent::MouseButtonDblClick:
            // Qt sends the second press as this event, not as a press, so dragging on from a
            // double click does not move the window.
            pressed_ = false;
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && onDoubleClick_) {
                onDoubleClick_();
                return true;
            }
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

void ResizeBorders::Install(QWidget* window) {
    // Without tracking, Qt reports moves only while a button is held, and the pointer would not
    // change on hovering.
    window->setMouseTracking(true);
    window->installEventFilter(new ResizeBorders(window));
}

Qt::Edges ResizeBorders::EdgesAt(QSize size, QPoint at, bool maximized) {
    Qt::Edges edges;
    if (maximized) return edges;
    // The tests are independent so that a corner yields two edges: in a window of 400 by 300,
    // (395, 4) gives right and top. The right border starts at x = 390.
    if (at.x() < kBorder) edges |= Qt::LeftEdge;
    if (at.x() >= size.width() - kBorder) edges |= Qt::RightEdge;
    if (at.y() < kBorder) edges |= Qt::TopEdge;
    if (at.y() >= size.height() - kBorder) edges |= Qt::BottomEdge;
    return edges;
}

bool ResizeBorders::eventFilter(QObject* watched, QEvent* event) {
    // Only the window's own events: a child under the mouse has its own pointer and presses.
    auto* window = static_cast<QWidget*>(watched);
    if (event->type() != QEvent::MouseMove && event->type() != QEvent::MouseButtonPress) {
        return QObject::eventFilter(watched, event);
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    const Qt::Edges edges = EdgesAt(window->size(), mouse->position().toPoint(), window->isMaximized());
    if (event->type() == QEvent::MouseButtonPress) {
        if (mouse->button() == Qt::LeftButton && edges && window->windowHandle()) {
            window->windowHandle()->startSystemResize(edges);
            return true;
        }
        return false;
    }
    // Corners are compared first, since the single-edge tests below would match them too.
    if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge)) {
        window->setCursor(Qt::SizeFDiagCursor);
    } else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge)) {
        window->setCursor(Qt::SizeBDiagCursor);
    } else if (edges & (Qt::LeftEdge | Qt::RightEdge)) {
        window->setCursor(Qt::SizeHorCursor);
    } else if (edges & (Qt::TopEdge | Qt::BottomEdge)) {
        window->setCursor(Qt::SizeVerCursor);
    } else {
        window->unsetCursor();
    }
    return false;
}

}  // namespace vt::ui
