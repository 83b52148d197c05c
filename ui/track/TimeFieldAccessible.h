#pragma once
// What assistive technology reads of a selection time ("start_time", "end_time", "sele_time"):
// not the label it is drawn as but an editable text field, named as its label says ("Start"),
// whose text and value are the exact time to the millisecond ("00:12.345"), and which takes a
// time written into it as if typed into the field over the label. UI thread only.

#include <QString>

class QLabel;

namespace vt::ui {

class SelectionTimeEdits;
enum class TimeField;

namespace TimeFieldAccessible {

// From now on `label` is seen as the text field of `field`, edited through `edits`.
void Expose(QLabel* label, SelectionTimeEdits* edits, TimeField field);

// Tells assistive technology (when any listens) that `label`'s exact time is now `exact`.
void TellChanged(QLabel* label, const QString& exact);

}  // namespace TimeFieldAccessible

}  // namespace vt::ui
