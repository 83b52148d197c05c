// Drives the decode of an import (restricted FFmpeg input, decode, conversion to working PCM)
// with arbitrary bytes. The bytes are written to a file in a RAM-backed folder because the
// decoder reads only a file the user chose, through its own I/O; the audio goes to a sink that
// counts it.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "codec/Decoder.h"
#include "codec/FfmpegMessages.h"

namespace {

std::filesystem::path g_folder;

// Keeps only how much audio arrived and whether it was committed.
class CountingSink : public vt::IPcmSink {
public:
    bool Append(const std::int16_t*, std::size_t count) override {
        if (committed) std::abort();
        samples += count;
        return true;
    }
    vt::Status Commit() override {
        committed = true;
        return vt::Status::Ok();
    }
    std::size_t samples = 0;
    bool committed = false;
};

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
    {
        std::ofstream file(input, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // At most a minute at 48 kHz: a few bytes can claim hours of audio.
    vt::DecodeOptions options;
    options.frameLimit = 48000 * 60;
    vt::Decoder decoder(options);
    if (!decoder.Open(input)) return 0;
    CountingSink sink;
    const vt::DecodeResult result = decoder.DecodeInto(sink, {});
    // A decode either fails without a commit, or succeeds with audio in whole frames.
    if (result.status.ok() != sink.committed) std::abort();
    if (result.status.ok() && (result.frames <= 0 || result.channels <= 0 || result.channels > 8 ||
                               sink.samples != static_cast<std::size_t>(result.frames) * result.channels)) {
        std::abort();
    }
    return 0;
}
