#include "engine/ExactTime.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <limits>

namespace vt {

namespace {

constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// `value` * 10 + `digit`, saturating at kLargest.
std::int64_t AppendDigit(std::int64_t value, int digit) {
    if (value > (kLargest - digit) / 10) return kLargest;
    return value * 10 + digit;
}

}  // namespace

ExactTime ExactTime::FromMilliseconds(std::int64_t milliseconds) {
    constexpr std::int64_t kPerMillisecond = kPerSecond / 1000;
    if (milliseconds > kLargest / kPerMillisecond) return ExactTime(kLargest);
    if (milliseconds < -kLargest / kPerMillisecond) return ExactTime(-kLargest);
    return ExactTime(milliseconds * kPerMillisecond);
}

ExactTime ExactTime::FromSeconds(double seconds) {
    if (!std::isfinite(seconds)) return ExactTime();
    const double nanoseconds = std::round(seconds * static_cast<double>(kPerSecond));
    // 2^63 is the first double past the range; converting it or more would be undefined.
    if (nanoseconds >= 9.2e18) return ExactTime(kLargest);
    if (nanoseconds <= -9.2e18) return ExactTime(-kLargest);
    return ExactTime(static_cast<std::int64_t>(nanoseconds));
}

std::optional<ExactTime> ExactTime::ParseDecimal(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    long exponent = 0;
    if (const std::size_t e = text.find_first_of("eE"); e != std::string_view::npos) {
        const std::string_view power = text.substr(e + 1);
        const char* const end = power.data() + power.size();
        const char* const from = !power.empty() && power.front() == '+' ? power.data() + 1 : power.data();
        const auto [stop, error] = std::from_chars(from, end, exponent);
        if (power.empty() || error != std::errc() || stop != end) return std::nullopt;
        text = text.substr(0, e);
    }
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view decimals = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    const auto allDigits = [](std::string_view s) { return std::all_of(s.begin(), s.end(), IsDigit); };
    if ((whole.empty() && decimals.empty()) || !allDigits(whole) || !allDigits(decimals)) return std::nullopt;

    // The digits without leading zeros, and where the point falls among them.
    std::string digits = std::string(whole) + std::string(decimals);
    long pointAt = static_cast<long>(whole.size()) + std::clamp(exponent, -100'000L, 100'000L);
    const std::size_t leading = std::min(digits.find_first_not_of('0'), digits.size());
    digits.erase(0, leading);
    pointAt -= static_cast<long>(leading);
    if (digits.empty()) return ExactTime();
    // More than 19 whole digits is past every time that fits.
    if (pointAt > 19) return ExactTime(negative ? -kLargest : kLargest);
    // Nine decimals are nanoseconds; the next digit rounds, halves away from zero.
    const long nanosecondDigits = pointAt + 9;
    std::int64_t nanoseconds = 0;
    for (long i = 0; i < nanosecondDigits; ++i) {
        nanoseconds = AppendDigit(nanoseconds, i < static_cast<long>(digits.size()) ? digits[static_cast<std::size_t>(i)] - '0' : 0);
    }
    if (nanosecondDigits >= 0 && nanosecondDigits < static_cast<long>(digits.size()) &&
        digits[static_cast<std::size_t>(nanosecondDigits)] >= '5' && nanoseconds < kLargest) {
        ++nanoseconds;
    }
    return ExactTime(negative ? -nanoseconds : nanoseconds);
}

std::int64_t ExactTime::FrameAt(int rate) const {
    if (rate <= 0) return 0;
    // Whole seconds and the nanoseconds left apart, so every product fits in 64 bits (at most
    // 9.2e9 s or 1e9 ns times the rate) and only the remainder is rounded.
    const std::int64_t magnitude = nanoseconds_ < 0 ? -nanoseconds_ : nanoseconds_;
    const std::int64_t frames =
        magnitude / kPerSecond * rate + (magnitude % kPerSecond * rate + kPerSecond / 2) / kPerSecond;
    return nanoseconds_ < 0 ? -frames : frames;
}

}  // namespace vt
