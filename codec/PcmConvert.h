#pragma once
// Whole-file conversion of working PCM (PcmFormat.h) to another sample rate and channel
// count, in blocks of a fixed size through libswresample.

#include <filesystem>
#include <stop_token>

#include "base/Status.h"
#include "codec/PcmFormat.h"

namespace vt {

// Converts the working PCM file `input` into `output`. Both rates must lie within the working
// range (WorkingRate.h); any channel count libswresample takes will do. The output is written
// under a temporary name and appears only when the whole conversion succeeded. A partial frame
// at the input's end is dropped; the converter is drained so the tail of the audio is kept. An
// empty input gives an empty output. Equal formats copy the whole frames unchanged. Memory
// stays within a few blocks whatever the rates; running out of it is a failure like any other.
// A stop requested through `stop` ends it between two blocks with Cancelled and no output.
Status ConvertPcmFile(const std::filesystem::path& input, const PcmFormat& inputFormat,
                      const std::filesystem::path& output, const PcmFormat& outputFormat,
                      const std::stop_token& stop = {});

}  // namespace vt
