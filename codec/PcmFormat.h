#pragma once
// The layout of working audio: interleaved signed 16-bit samples at a rate and a channel count
// (channels in their default order). Everything the editor keeps is in this layout.

namespace vt {

inline constexpr int kWorkingBytesPerSample = 2;

struct PcmFormat {
    int rate = 0;      // frames per second
    int channels = 0;  // samples per frame
};

}  // namespace vt
