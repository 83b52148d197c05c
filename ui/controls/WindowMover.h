#pragma once
// Lets a frameless window be moved and resized as a framed one is: a left-button drag on its
// caption (not on one of its buttons) hands the move to the window system, a double click
// runs the caption's own action (maximise or restore); a press on the padding around its
// frame resizes it from that edge or corner, and the pointer shows which.

#include <QObject>
#include <QPoint>
#include <QSize>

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

// The padding of a frameless window that resizes it.
class ResizeBorders : public QObject {
public:
    static constexpr int kBorder = 10;

    // Installs itself on `window`, which gets mouse tracking; owned by it.
    static void Install(QWidget* window);
    // The edges a press at `at` (the window's coordinates) would move; none while maximized.
    static Qt::Edges EdgesAt(QSize size, QPoint at, bool maximized);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

}  // namespace vt::ui
