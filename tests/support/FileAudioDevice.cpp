/*
 * Points ALSA's default device at a WAV file, reads that file back, and supplies test signals to
 * compare it with. A test writes the configuration, plays a Pattern, reads the capture and strips
 * its outer silence before comparing.
 */
#include "tests/support/FileAudioDevice.h"

#include <cstring>
#include <fstream>

#include "tests/support/TestSupport.h"

namespace vt::test {

bool WriteFileDeviceConfig(const std::filesystem::path& home, const std::filesystem::path& capture) {
    std::ofstream rc(home / ".asoundrc", std::ios::trunc);
    // The "null" slave takes the samples without needing sound hardware, while the file plugin
    // writes them to the capture.
    rc << "pcm.!default { type file slave.pcm \"null\" file \"" << capture.string() << "\" format \"wav\" }\n";
    return static_cast<bool>(rc);
}

namespace {

// Reads a little-endian number: the bytes 44 AC 00 00 give 0xAC44, or 44100. The caller makes sure
// that four bytes are there.
std::uint32_t Le32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

}  // namespace

DeviceCapture ReadDeviceCapture(const std::filesystem::path& capture) {
    DeviceCapture result;
    const std::string bytes = ReadText(capture);
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return result;
    // Walks the chunks after the 12-byte RIFF header; each has a four-letter id and a 32-bit size
    // before its body.
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const std::size_t size = Le32(bytes, at + 4);
        const std::size_t body = at + 8;
        if (id == "fmt " && body + 16 <= bytes.size()) {
            result.channels = static_cast<unsigned char>(bytes[body + 2]) | static_cast<unsigned char>(bytes[body + 3]) << 8;
            result.rate = static_cast<int>(Le32(bytes, body + 4));
        } else if (id == "data") {
            // The rest of the file: the size field is only fixed up when the device closes.
            result.samples.resize((bytes.size() - body) / 2);
            std::memcpy(result.samples.data(), bytes.data() + body, result.samples.size() * 2);
            break;
        }
        // Chunks are padded to an even length: a 16-byte "fmt " at 12 leads to 36, and a 17-byte
        // one to 38.
        at = body + size + (size & 1);
    }
    return result;
}

std::vector<std::int16_t> WithoutOuterSilence(const std::vector<std::int16_t>& samples) {
    std::size_t first = 0;
    std::size_t end = samples.size();
    while (first < end && samples[first] == 0) ++first;
    while (end > first && samples[end - 1] == 0) --end;
    // Zeros between other samples stay: 0 0 5 0 7 0 becomes 5 0 7. Silence alone gives an empty
    // result.
    return {samples.begin() + static_cast<std::ptrdiff_t>(first), samples.begin() + static_cast<std::ptrdiff_t>(end)};
}

// For k from 0 up the values run from 1 to 30011, which fits 16 bits, and then start again at 1.
std::int16_t PatternSample(std::int64_t k) { return static_cast<std::int16_t>(1 + k % 30011); }

std::vector<std::int16_t> Pattern(std::int64_t first, std::int64_t count) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) samples[static_cast<std::size_t>(i)] = PatternSample(first + i);
    return samples;
}

}  // namespace vt::test
