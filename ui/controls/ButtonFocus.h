#pragma once
// Buttons act on clicks only: none takes the keyboard focus, so a Space or Enter after a click
// never presses the last button again. A dialog's default button still answers Enter.

class QWidget;

namespace vt::ui {

// Takes every button under `root` (radio and tool buttons too) out of the focus chain.
void KeepButtonsOutOfFocus(QWidget* root);

}  // namespace vt::ui
