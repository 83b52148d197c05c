#pragma once
// What assistive technology (a screen reader) learns of the window. Every control gets an
// accessible name and description in the window's language, both taken from its tooltip (a
// tip of ui/look/Texts, or one of the window's command table followed by the command's key):
// the description is the tooltip (a button whose label says all, "OK", has none and is
// described by its label), the name the control's own label, else the name it carries in
// kNameProperty (a value whose tip changes with it, the selection times), else the tooltip
// without its key. A tooltip that changes later (play turning into stop) changes them too. The waveform track, which has
// no tooltip, reports the cursor or selection as its description.

#include <QString>

class QWidget;

namespace vt::ui {

// The property naming the key a control's tooltip ends with ("Ctrl+X" of "剪切 (Ctrl+X)"); its
// accessible name leaves the key out.
inline constexpr const char* kKeyProperty = "vtKey";
// The property holding the name (a Texts constant, shown translated) of a control whose tooltip
// is no name for it.
inline constexpr const char* kNameProperty = "vtName";

// A control the user works: a button, field, list, slider, or a text that takes the keyboard
// (the selection times).
bool IsControl(const QWidget* widget);

// Names and describes every control under `root` now, and again whenever its tooltip changes.
// Called once, when the window's controls and tooltips are in place.
void MakeControlsAccessible(QWidget* root);

// The track's accessible name, and its description of a cursor at `start` or of the
// selection from `start` to `end` of `length` (the exact times, to the millisecond).
void ReportSelection(QWidget* track, bool cursor, const QString& start, const QString& end, const QString& length);

}  // namespace vt::ui
