#pragma once
// The main window's focus stops, declared once, in the order Tab walks them: the caption's
// buttons, the toolbar from the open button to export, the drop page's button, then the editor
// page from its history and zoom buttons through the waveform, play and loop, the selection
// times and the edits to the bottom bar. Hidden and disabled stops are passed over (the page
// not shown, maximize or restore, the buttons off without a file). Nothing else in the window
// takes the focus by Tab, so every stop is one of these named controls.

#include <span>

class QWidget;

namespace vt::ui {

// The layout's object names of the stops, in Tab order.
std::span<const char* const> TabOrder();

// Makes the stops under `window` take the focus by Tab in that order (buttons by Tab only,
// Enter pressing them) and takes every other widget that would out of the Tab chain.
void ApplyTabOrder(QWidget* window);

}  // namespace vt::ui
