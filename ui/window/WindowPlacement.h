#pragma once
// Where a top-level window opens: inside the screen's free area (without panels and docks),
// so that a window larger than the screen (a high scale on a small screen) still shows its
// caption and its close button.

#include <QRect>
#include <QSize>

class QWidget;

namespace vt::ui {

// `wanted` shrunk to `available` (never below `minimum`) and centred in it; a window that
// still does not fit keeps its top-left corner, and so its caption, inside the area.
QRect FittedGeometry(QSize wanted, QSize minimum, const QRect& available);

// Places `window` by FittedGeometry on the screen it is on (the primary one before it is
// shown).
void PlaceOnScreen(QWidget& window);

}  // namespace vt::ui
