/*
 * Reads numbers out of attribute texts and reads changed dynamic properties back from their
 * object. Both number parsers share ParseDigits and differ only in whether a "0x" prefix is
 * accepted: "0x1F" gives 31 with it and 0 without, as reading stops at the 'x'.
 */
#include "ui/look/Attributes.h"

#include <QDynamicPropertyChangeEvent>
#include <QObject>
#include <QVariant>
#include <climits>

namespace vt::ui {

namespace {

int DigitValue(QChar c, int base) {
    const char16_t u = c.unicode();
    int v = -1;
    if (u >= '0' && u <= '9') v = u - '0';
    else if (u >= 'a' && u <= 'f') v = u - 'a' + 10;
    else if (u >= 'A' && u <= 'F') v = u - 'A' + 10;
    // A letter is no digit in base 10: 'a' has the value 10, which is not below the base, so it
    // ends the number.
    return v < base ? v : -1;
}

int ParseDigits(const QString& text, bool allowHex) {
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace()) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    int base = 10;
    if (allowHex && i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    long long value = 0;
    for (; i < text.size(); ++i) {
        const int d = DigitValue(text[i], base);
        if (d < 0) break;
        value = value * base + d;
        // Clamping at every digit keeps the next multiplication within long long however long the
        // text is. The lowest result is -INT_MAX.
        if (value > INT_MAX) value = INT_MAX;
    }
    return static_cast<int>(negative ? -value : value);
}

}  // namespace

int ParseAttributeInt(const QString& text) { return ParseDigits(text, true); }

int ParseLeadingDecimal(const QString& text) { return ParseDigits(text, false); }

bool DynamicAttribute(QObject* object, QEvent* event, QString& name, QString& value) {
    if (event->type() != QEvent::DynamicPropertyChange) return false;
    const QByteArray key = static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName();
    const QVariant v = object->property(key.constData());
    // Removing a dynamic property sends the same event, but leaves no value to hand on.
    if (!v.isValid()) return false;
    name = QString::fromUtf8(key);
    value = v.toString();
    return true;
}

}  // namespace vt::ui
