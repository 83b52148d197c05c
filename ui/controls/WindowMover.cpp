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
            if ((move->globalPosition().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance()) {
                return true;
            }
            pressed_ = false;
            if (QWindow* window = caption->window()->windowHandle()) window->startSystemMove();
            return true;
        }
        case QEvent::MouseButtonRelease:
            pressed_ = false;
            break;
        case QEvent::MouseButtonDblClick:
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

}  // namespace vt::ui
