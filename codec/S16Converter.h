#pragma once
// Converts decoded frames of any sample format to interleaved signed 16-bit, keeping the rate
// and the channel layout (no resampling, no mixing).

#include <cstdint>
#include <vector>

#include "codec/FfmpegPtr.h"

namespace vt {

class S16Converter {
public:
    // The frame's samples, interleaved, valid until the next call; null on failure.
    const std::int16_t* Convert(const AVFrame& frame, int channels);

private:
    bool Configure(AVSampleFormat format, int channels, int rate);

    SwrContextPtr swr_;
    AVSampleFormat inputFormat_ = AV_SAMPLE_FMT_NONE;
    std::vector<std::int16_t> output_;
};

}  // namespace vt
