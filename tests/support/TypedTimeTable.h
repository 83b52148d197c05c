#pragma once
// Typed times and the frame each must land on, shared by the CLI's and the window's tests so
// both fronts are held to the one rule: the nearest frame, halves away from zero, counted on
// the exact decimal (12.345 s at 44.1 kHz is frame 544,414.5, so 544,415; a double's
// 12.345 * 44100 is 544,414.4999...). Every text is one both fronts take as plain seconds.

#include <cstdint>

namespace vt::test {

// A 20 s tone each row is typed into.
struct TypedTimeFormat {
    int rate;
    int channels;
};
constexpr double kTypedTimeFileSeconds = 20.0;

struct TypedTimeRow {
    const char* text;
    TypedTimeFormat format;
    std::int64_t frame;  // where the cursor lands; -1 when the time is refused
};

constexpr TypedTimeFormat kCdStereo{44100, 2};
constexpr TypedTimeFormat kDvdMono{48000, 1};
constexpr TypedTimeFormat kPhoneStereo{8000, 2};

constexpr TypedTimeRow kTypedTimeRows[] = {
    {"12.345", kCdStereo, 544415},   // a half, below it as a double
    {"13.579", kCdStereo, 598834},   // 598,833.9
    {"1.234", kCdStereo, 54419},     // 54,419.4
    {"0.005", kCdStereo, 221},       // 220.5
    {"0.015", kCdStereo, 662},       // 661.5
    {"19.999", kCdStereo, 881956},   // 881,955.9
    {"20", kCdStereo, 882000},       // the end itself
    {"20.000", kCdStereo, 882000},
    {"20.001", kCdStereo, -1},       // past the end
    {"21", kCdStereo, -1},
    {"-1", kCdStereo, -1},           // negative
    {"-0.005", kCdStereo, -1},
    {"12.345", kDvdMono, 592560},
    {"0.001", kDvdMono, 48},
    {"19.999", kDvdMono, 959952},
    {"20.001", kDvdMono, -1},
    {"12.345", kPhoneStereo, 98760},
    {"0.001", kPhoneStereo, 8},
    {"20", kPhoneStereo, 160000},
    {"20.001", kPhoneStereo, -1},
    {"-0.001", kPhoneStereo, -1},
};

}  // namespace vt::test
