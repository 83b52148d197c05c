#pragma once
// Playback tests play into ALSA's file plugin: an .asoundrc in a private HOME makes the default
// device write a WAV file, whose header tells the rate and channel count the stream opened
// with and whose data is what reached the device.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace vt::test {

// Writes `home`/.asoundrc making the default ALSA device write a WAV file at `capture`.
bool WriteFileDeviceConfig(const std::filesystem::path& home, const std::filesystem::path& capture);

struct DeviceCapture {
    int rate = 0;
    int channels = 0;
    std::vector<std::int16_t> samples;  // all of the data, silence included
};
// Reads a capture written by the file device; rate 0 when it is missing or not a WAV file.
DeviceCapture ReadDeviceCapture(const std::filesystem::path& capture);

// The samples between the first and the last that is not zero. The device adds silence
// before the first buffer and after the last sample, so test signals never contain zero.
std::vector<std::int16_t> WithoutOuterSilence(const std::vector<std::int16_t>& samples);

// A test signal with no zero sample: sample k of a file is PatternSample(k).
std::int16_t PatternSample(std::int64_t k);
std::vector<std::int16_t> Pattern(std::int64_t first, std::int64_t count);

}  // namespace vt::test
