#pragma once
// Attribute texts as the layouts give them. A custom widget receives its layout attributes
// as dynamic properties (stdset="0" in a .ui file) and hands each one to its SetAttribute.

#include <QString>

class QEvent;
class QObject;

namespace vt::ui {

// Leading digits, decimal or hexadecimal after "0x", after optional blanks and sign; any
// other text reads as 0. Saturates instead of overflowing.
int ParseAttributeInt(const QString& text);

// Leading decimal digits only: "00:00.00" reads as 0, "99:99.99" as 99.
int ParseLeadingDecimal(const QString& text);

// The name and text of a dynamic property that `event` reports as changed, for widgets that
// take their attributes that way; false for any other event.
bool DynamicAttribute(QObject* object, QEvent* event, QString& name, QString& value);

}  // namespace vt::ui
