#pragma once
// A time as the user gave it, kept exact: a whole number of nanoseconds, so a typed
// "12.345" stays 12.345 s, where a double holds 12.3449999... and a rule on doubles puts its
// half frame on the wrong side. Every time that becomes a frame goes through FrameAt, the one
// rule of the program: the nearest frame, halves away from zero, counted in integers.

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace vt {

class ExactTime {
public:
    static constexpr std::int64_t kPerSecond = 1'000'000'000;
    static constexpr std::int64_t kLargestNanoseconds = std::numeric_limits<std::int64_t>::max();

    constexpr ExactTime() = default;
    static constexpr ExactTime FromNanoseconds(std::int64_t nanoseconds) {
        return ExactTime(nanoseconds < -kLargestNanoseconds ? -kLargestNanoseconds : nanoseconds);
    }
    // Saturates where the nanoseconds would not fit.
    static ExactTime FromMilliseconds(std::int64_t milliseconds);
    // A time the program holds as a double (a frame's seconds, a click, a journal's selection):
    // its nearest nanosecond. Non-finite times give 0; times beyond about 292 years saturate.
    static ExactTime FromSeconds(double seconds);
    // Decimal seconds as typed: an optional sign, digits with an optional point, and an
    // optional power of ten ("12.345", "-0.5", ".25", "3.", "1e3"), read digit by digit. Digits
    // past the ninth decimal round to the nearest nanosecond, halves away from zero; times
    // beyond about 292 years saturate. Anything else (spaces, "inf", a second point) is no time.
    static std::optional<ExactTime> ParseDecimal(std::string_view text);

    constexpr std::int64_t nanoseconds() const { return nanoseconds_; }
    constexpr bool negative() const { return nanoseconds_ < 0; }
    double seconds() const { return static_cast<double>(nanoseconds_) / kPerSecond; }

    // The frame nearest this time at `rate` frames a second, halves away from zero (so a
    // negative time gives a negative frame). No rate: frame 0.
    std::int64_t FrameAt(int rate) const;

    friend constexpr auto operator<=>(ExactTime, ExactTime) = default;

private:
    constexpr explicit ExactTime(std::int64_t nanoseconds) : nanoseconds_(nanoseconds) {}
    std::int64_t nanoseconds_ = 0;
};

}  // namespace vt
