#pragma once
// Whole-file conversion of raw interleaved PCM to another sample rate, channel count and
// sample format, in blocks of a fixed size through libswresample.

#include <filesystem>

#include "base/Status.h"

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace vt {

struct PcmFormat {
    int rate = 0;      // frames per second, within the working range (WorkingRate.h)
    int channels = 0;  // any count libswresample takes; channels keep their default layout
    AVSampleFormat sampleFormat = AV_SAMPLE_FMT_S16;  // a packed (interleaved) format
};

// Converts the raw PCM file `input` into `output`. The output is written under a temporary
// name and appears only when the whole conversion succeeded. A partial frame at the input's
// end is dropped; the converter is drained so the tail of the audio is kept. An empty input
// gives an empty output. Equal formats copy the whole frames unchanged. Memory stays within a
// few blocks whatever the rates; running out of it is a failure like any other.
Status ConvertPcmFile(const std::filesystem::path& input, const PcmFormat& inputFormat,
                      const std::filesystem::path& output, const PcmFormat& outputFormat);

}  // namespace vt
