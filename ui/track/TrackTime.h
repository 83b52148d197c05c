#pragma once
// Times on the waveform panel ("mm:ss.hh") and the insert dialog's length text.

#include <QString>
#include <cstdint>

#include "ui/track/TrackScale.h"

namespace vt::ui {

// "%02d:%02d.%02d"; minutes may have more than two digits.
QString FormatTimeText(std::int64_t minutes, int seconds, int hundredths);

// A time in seconds, its hundredths cut off (negative times show as zero).
QString FormatSeconds(double seconds);

// A time in seconds to the nearest millisecond, "mm:ss.mmm" (negative times show as zero): the
// exact time behind a shortened "mm:ss.hh" text, in the form a typed time takes.
QString ExactTimeText(double seconds);

// The time of a content position (or a pixel width) on the panel's scale; the scale's window
// origin plays no part. At whole seconds per unit
// the hundredths come from the offset within its unit, so whole units never pick up rounding
// noise; at other levels from the time itself.
QString PixelTimeText(std::int64_t pixels, TrackScale scale);

// A silence length as minutes, seconds and hundredths.
struct LengthParts {
    int minutes = 0;
    int seconds = 0;
    int hundredths = 0;
    double Seconds() const { return minutes * 60.0 + seconds + hundredths / 100.0; }
};

// The length text holds at most this many characters; the rest of a longer text is ignored.
inline constexpr int kLengthTextLimit = 29;
// Each part saturates here, so no text can overflow the arithmetic.
inline constexpr int kLengthPartLimit = 9'999'999;

// Splits at the first ':' and then at the first '.' after it; a missing part counts as 0 and
// each part is its leading digits (a part without any reads as 0).
LengthParts ParseLengthText(const QString& text);
QString FormatLengthText(const LengthParts& parts);

// One hundredth more, carrying into seconds and minutes.
QString IncrementLengthText(const QString& text);
// One hundredth less, borrowing from seconds and minutes; never below "00:00.00".
QString DecrementLengthText(const QString& text);

}  // namespace vt::ui
