/*
 * Writes times and pixel distances as minutes, seconds and fractions, and reads and steps the
 * length text. A step parses the text into parts, changes them and formats them again, so the text
 * itself is the only state. Parsing reports no errors: a part that can't be read counts as zero.
 */
#include "ui/track/TrackTime.h"

#include <cmath>

namespace vt::ui {

QString FormatTimeText(std::int64_t minutes, int seconds, int hundredths) {
    return QString::asprintf("%02lld:%02d.%02d", static_cast<long long>(minutes), seconds, hundredths);
}

QString FormatSeconds(double seconds) {
    // A hair above the hundredth, so that 0.29 (stored as 0.28999...) shows as 0.29.
    const auto hundredths = seconds > 0 ? static_cast<std::int64_t>(std::floor(seconds * 100 + 1e-6)) : 0;
    // All three parts come from one integer, so they can't disagree: 62.35 s is 6235 hundredths,
    // which splits into 1, 2 and 35.
    return FormatTimeText(hundredths / 6000, static_cast<int>(hundredths / 100 % 60), static_cast<int>(hundredths % 100));
}

QString ExactTimeText(double seconds) {
    // A whole frame's time (12.345 typed at 44.1 kHz is frame 544,415, 12.34501 s) reads as
    // what was typed.
    const auto millis = seconds > 0 ? static_cast<std::int64_t>(std::llround(seconds * 1000)) : 0;
    // Rounding came before the split, so it carries into the minutes: 59.9996 s is 60000 ms and
    // reads "01:00.000".
    return QString::asprintf("%02lld:%02d.%03d", static_cast<long long>(millis / 60000),
                             static_cast<int>(millis / 1000 % 60), static_cast<int>(millis % 1000));
}

QString PixelTimeText(std::int64_t pixels, TrackScale scale) {
    // Guards both the division in SecondsOf and the remainder below.
    if (scale.pixelsPerUnit <= 0) return FormatTimeText(0, 0, 0);
    const double t = scale.SecondsOf(static_cast<double>(pixels));  // from content edge 0
    // Units of a fraction of a second, or fitted to the view, start between whole seconds:
    // the hundredths are the time's own.
    if (scale.secondsPerUnit != std::floor(scale.secondsPerUnit)) return FormatSeconds(t);
    const auto minutes = static_cast<std::int64_t>(t / 60);
    auto seconds = static_cast<std::int64_t>(t);
    if (seconds >= 60) seconds %= 60;
    // At 184 pixels and 10 seconds per unit, pixel 230 is at 12.5 s; it lies 46 pixels into its
    // unit, which is 2.5 s, so the hundredths are 50.
    const double inUnit = scale.SecondsOf(static_cast<double>(pixels % scale.pixelsPerUnit));
    const auto hundredths = static_cast<int>(100 * (inUnit - std::floor(inUnit)));
    return FormatTimeText(minutes, static_cast<int>(seconds), hundredths);
}

namespace {

int ParsePart(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace()) ++i;
    int value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        // Clamped after each digit, so the product above stays below 100,000,000 and fits an int.
        if (value > kLengthPartLimit) value = kLengthPartLimit;
    }
    return value;
}

}  // namespace

LengthParts ParseLengthText(const QString& text) {
    const QStringView bounded = QStringView(text).left(kLengthTextLimit);
    LengthParts parts;
    const qsizetype colon = bounded.indexOf(u':');
    // Without a colon the text is all minutes: "5.30" reads as 5 minutes, since ParsePart stops at
    // the dot.
    parts.minutes = ParsePart(colon < 0 ? bounded : bounded.left(colon));
    if (colon < 0) return parts;
    const QStringView rest = bounded.mid(colon + 1);
    const qsizetype dot = rest.indexOf(u'.');
    parts.seconds = ParsePart(dot < 0 ? rest : rest.left(dot));
    if (dot >= 0) parts.hundredths = ParsePart(rest.mid(dot + 1));
    return parts;
}

QString FormatLengthText(const LengthParts& parts) {
    return FormatTimeText(parts.minutes, parts.seconds, parts.hundredths);
}

QString IncrementLengthText(const QString& text) {
    LengthParts p = ParseLengthText(text);
    p.hundredths += 1;
    if (p.hundredths > 99) {
        // "00:59.99" reaches 100 hundredths, then 60 seconds, and ends as "01:00.00".
        p.seconds += p.hundredths / 100;
        p.hundredths %= 100;
        if (p.seconds > 59) {
            p.minutes += p.seconds / 60;
            p.seconds %= 60;
        }
    }
    return FormatLengthText(p);
}

QString DecrementLengthText(const QString& text) {
    LengthParts p = ParseLengthText(text);
    if (p.hundredths == 0) {
        if (p.seconds > 0) {
            p.seconds -= 1;
        } else if (p.minutes < 1) {
            return FormatLengthText({});
        } else {
            p.seconds = 59;
            p.minutes -= 1;
        }
        // Lent from the second taken above, so the shared decrement leaves 99: "01:00.00" becomes
        // "00:59.99".
        p.hundredths = 100;
    }
    p.hundredths -= 1;
    // A typed hundredths part over 100 wraps into range; so does a typed seconds part.
    if (p.hundredths > 99) {
        p.hundredths %= 100;
        if (p.seconds > 59) p.seconds %= 60;
    }
    return FormatLengthText(p);
}

}  // namespace vt::ui
