#pragma once
// Times typed into the selection's start, end and length: "m:ss.fff" (the shown "mm:ss.hh"
// with up to three decimals, minutes of any width) or plain seconds ("75.5"), turned into a
// selection of whole frames. Pure functions: the window's text fields call them.

#include <QString>
#include <QStringView>
#include <cstdint>

#include "engine/EditResult.h"

namespace vt::ui {

enum class TypedTimeError {
    None,
    Malformed,   // not a time: letters, a second ':', more than three decimals, nothing
    Negative,           // a time before zero
    SecondsPastMinute,  // 60 or more seconds after minutes ("1:75")
    PastEnd,            // after the audio's end; too many digits (past 19 years) are past any end
};

struct TypedTime {
    TypedTimeError error = TypedTimeError::None;
    std::int64_t milliseconds = 0;
};

// Surrounding spaces are ignored. "1:02.35" is 62.350 s, "1:02.350" the same, "62.35" too.
TypedTime ParseTimeText(QStringView text);

// Which selection text was typed.
enum class TimeField { Start, End, Length };

struct TypedSelection {
    TypedTimeError error = TypedTimeError::None;
    Selection selection;  // the new selection when there is no error; start equal to end is a cursor
};

// The selection after `text` was typed into `field`, on audio of `frames` frames at `rate`
// frames a second; `current` is the selection before (start equal to end for a cursor).
// Times snap to the nearest frame, and the result holds whole frames only (seconds =
// frame / rate exactly). A start typed after the end moves the end along (a cursor there),
// an end typed before the start moves the start along; a length counts from the start and
// may not pass the end. Nothing past the end of the audio is taken.
TypedSelection ApplyTypedTime(TimeField field, QStringView text, Selection current, std::int64_t frames, int rate);

// The nearest whole frame of `seconds` at `rate` (negative and non-finite times give 0).
std::int64_t NearestFrame(double seconds, int rate);

}  // namespace vt::ui
