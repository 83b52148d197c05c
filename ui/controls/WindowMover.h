#pragma once
// Lets a caption widget move its frameless window: a left-button drag on the caption (not on
// one of its buttons) hands the move to the window system; a double click runs the
// caption's own action (maximise or restore).

#include <QObject>
#include <QPoint>

#include <functional>

class QWidget;

namespace vt::ui {

class WindowMover : public QObject {
public:
    // Installs itself on `caption`; owned by it.
    static void Install(QWidget* caption, std::function<void()> onDoubleClick = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;

    std::function<void()> onDoubleClick_;
    // Where the left button went down; the move starts once the mouse leaves it, so that a
    // double click stays a click for the window system.
    QPoint pressedAt_;
    bool pressed_ = false;
};

}  // namespace vt::ui
