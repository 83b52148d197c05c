#pragma once
// The sample rates the editor works at. The top is ALSA's highest standard rate. The bottom
// keeps every pair of rates in the range convertible: libswresample refuses to bring a rate
// down by more than about 254,000 to 1 (its filter would be too long), and 768,000 / 4 is
// 192,000. A file claiming a rate outside the range is refused when it is opened, so no
// buffer, conversion or device is ever asked for such a rate.

namespace vt {

inline constexpr int kMinWorkingRate = 4;
inline constexpr int kMaxWorkingRate = 768'000;

inline bool IsWorkingRate(int rate) { return rate >= kMinWorkingRate && rate <= kMaxWorkingRate; }

}  // namespace vt
