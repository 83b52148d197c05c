#pragma once
// Lets a caption widget move its frameless window: a left press on the caption (not on one
// of its buttons) hands the move to the window system.

#include <QObject>

class QWidget;

namespace vt::ui {

class WindowMover : public QObject {
public:
    // Installs itself on `caption`; owned by it.
    static void Install(QWidget* caption);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

}  // namespace vt::ui
