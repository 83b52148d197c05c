/*
 * Turns typed text into a selection in stages: the text is split at its separators and checked,
 * its value becomes whole milliseconds, these become a frame, and the frame is fitted into the
 * current selection. The first stage that fails ends the work, and the caller gets the error with
 * the selection it passed in. Nothing is kept between calls.
 */
#include "ui/track/TimeText.h"

#include <algorithm>

#include "engine/ExactTime.h"

namespace vt::ui {

namespace {

// Digits beyond these are refused as out of range, so no arithmetic below can overflow:
// 9,999,999 minutes (19 years) or 999,999,999 seconds.
constexpr qsizetype kMinuteDigits = 7;
constexpr qsizetype kSecondDigits = 9;
constexpr qsizetype kDecimals = 3;

// Only ASCII digits pass, because Number subtracts u'0' from the code unit; QChar::isDigit would
// also let digits of other scripts through.
bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The number in `digits` (all digits, at most 9 of them).
std::int64_t Number(QStringView digits) {
    std::int64_t value = 0;
    for (QChar c : digits) value = value * 10 + (c.unicode() - u'0');
    return value;
}

// The empty check is needed: all_of is true for an empty range, so "1:" and "5." would otherwise
// pass.
bool AllDigits(QStringView s) { return !s.isEmpty() && std::all_of(s.begin(), s.end(), IsDigit); }

}  // namespace

TypedTime ParseTimeText(QStringView text) {
    QStringView s = text.trimmed();
    bool negative = false;
    if (s.startsWith(u'-')) {
        negative = true;
        s = s.mid(1);
    }
    const qsizetype colon = s.indexOf(u':');
    const QStringView minutes = colon < 0 ? QStringView() : s.left(colon);
    const QStringView rest = colon < 0 ? s : s.mid(colon + 1);
    const qsizetype dot = rest.indexOf(u'.');
    const QStringView seconds = dot < 0 ? rest : rest.left(dot);
    const QStringView decimals = dot < 0 ? QStringView() : rest.mid(dot + 1);

    if (colon >= 0 && !AllDigits(minutes)) return {TypedTimeError::Malformed};
    if (!AllDigits(seconds)) return {TypedTimeError::Malformed};
    if (dot >= 0 && (!AllDigits(decimals) || decimals.size() > kDecimals)) return {TypedTimeError::Malformed};
    // Tested after the shape but before the ranges: "-abc" is malformed, while "-1:75" is
    // negative.
    if (negative) return {TypedTimeError::Negative};
    if (minutes.size() > kMinuteDigits || seconds.size() > kSecondDigits) return {TypedTimeError::PastEnd};

    const std::int64_t wholeSeconds = Number(seconds);
    // After minutes the seconds are those of the shown format: 0 to 59.
    if (colon >= 0 && wholeSeconds > 59) return {TypedTimeError::SecondsPastMinute};
    std::int64_t millis = 0;
    // Missing decimals count as zeros: "62.5" builds 5, 50, then 500 milliseconds.
    for (qsizetype i = 0; i < kDecimals; ++i) millis = millis * 10 + (i < decimals.size() ? decimals[i].unicode() - u'0' : 0);
    return {TypedTimeError::None, (Number(minutes) * 60 + wholeSeconds) * 1000 + millis};
}

std::int64_t NearestFrame(double seconds, int rate) {
    return std::max<std::int64_t>(ExactTime::FromSeconds(seconds).FrameAt(rate), 0);
}

TypedSelection ApplyTypedTime(TimeField field, QStringView text, Selection current, std::int64_t frames, int rate) {
    if (rate <= 0) return {TypedTimeError::PastEnd, current};
    const TypedTime typed = ParseTimeText(text);
    if (typed.error != TypedTimeError::None) return {typed.error, current};
    // The engine's one rule, the CLI's and the journal's too.
    const std::int64_t frame = ExactTime::FromMilliseconds(typed.milliseconds).FrameAt(rate);

    // Both ends are first held within the audio, and an end before the start counts as the start.
    // So start <= end on entering the switch, and each case keeps it.
    std::int64_t start = std::min(NearestFrame(current.start, rate), frames);
    std::int64_t end = std::min(NearestFrame(std::max(current.start, current.end), rate), frames);
    switch (field) {
        case TimeField::Start:
            start = frame;
            end = std::max(end, start);
            break;
        case TimeField::End:
            end = frame;
            start = std::min(start, end);
            break;
        case TimeField::Length:
            end = start + frame;
            break;
    }
    // With start <= end, this one test covers both.
    if (end > frames) return {TypedTimeError::PastEnd, current};
    const auto seconds = [rate](std::int64_t f) { return static_cast<double>(f) / rate; };
    return {TypedTimeError::None, {seconds(start), seconds(end)}};
}

}  // namespace vt::ui
