// Drives the import path (restricted FFmpeg input, decode, conversion to working PCM) with
// arbitrary bytes. The bytes are written to a file in a RAM-backed folder because the importer
// reads only a file the user chose, through its own I/O.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "codec/FfmpegMessages.h"
#include "engine/AudioCodec.h"
#include "engine/PeakSummary.h"

namespace {

std::filesystem::path g_folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vt::SetFfmpegMessages(vt::FfmpegMessages::None);
    std::string pattern = (std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp") + std::string("/vt-fuzz-XXXXXX");
    if (!::mkdtemp(pattern.data())) std::abort();
    g_folder = pattern;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(g_folder, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = g_folder / "input.bin";
    const auto output = g_folder / "0.pcm";
    {
        std::ofstream file(input, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    vt::AudioCodec codec;
    // At most a minute at 48 kHz: a few bytes can claim hours of audio.
    codec.frameLimit.store(48000 * 60);
    const vt::DecodeResult result = codec.Decode(input, output);
    // A decode either fails and leaves nothing, or succeeds with audio.
    if (result.status.ok() != std::filesystem::exists(output)) std::abort();
    if (result.status.ok() && (result.frames <= 0 || result.channels <= 0 || result.channels > 8)) std::abort();
    std::error_code ec;
    std::filesystem::remove(output, ec);
    std::filesystem::remove(vt::PeakPathFor(output), ec);
    return 0;
}
