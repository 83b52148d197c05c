#pragma once
// How buttons take the keyboard. A click never gives a button the focus, so a Space or Enter
// after a click never presses the last button again. In the dialogs buttons take no focus at
// all (their default button answers Enter); in the main window Tab reaches them, and Enter
// presses the one Tab reached.

class QAbstractButton;
class QWidget;

namespace vt::ui {

// Takes every button under `root` (radio and tool buttons too) out of the focus chain.
void KeepButtonsOutOfFocus(QWidget* root);

// `button` takes the focus by Tab only; Enter or Return while it has it presses it; a radio
// button keeps the arrows, which move to (and check) the next of its group.
void ReachByTab(QAbstractButton* button);

}  // namespace vt::ui
