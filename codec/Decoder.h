#pragma once
// Decodes the first audio stream of a media file into working PCM (PcmFormat.h) handed to a
// sink, at the source's own rate and channel count. The steps are those of the encoder: open
// the input, read its packets, drain the decoder's frames, convert them, and finish (flush the
// decoder, judge the outcome, commit the sink). FFmpeg stays behind this header.

#include <cstdint>
#include <filesystem>
#include <memory>

#include "base/Status.h"
#include "codec/JobControl.h"
#include "codec/PcmFormat.h"
#include "codec/PcmSink.h"

namespace vt {

class MediaInput;

struct DecodeOptions {
    // When positive, a decode stops after this many frames as if the input ended there
    // (the fuzzer bounds tiny inputs that claim hours of audio).
    std::int64_t frameLimit = 0;
};

struct DecodeResult {
    Status status;
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    std::int64_t frames = 0;  // frames per channel written
    bool completed = false;   // the input's end was reached
};

class Decoder {
public:
    explicit Decoder(DecodeOptions options = {});
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Opens `input` (MediaInput.h: a refused rate or channel count fails here). Afterwards
    // format() tells how the sink must be laid out.
    Status Open(const std::filesystem::path& input);
    PcmFormat format() const;

    // Decodes the opened input into `sink` and commits it when the decode succeeded: the end
    // of the input (or of a damaged part, or the frame limit) was reached and audio came out.
    // A stop, a conversion or sink failure, or no audio at all fail without a commit and with
    // frames 0. Frames whose rate or channel count differ from the first are left out.
    //
    // control.progress receives OnProgress(input, done, total) per decoded frame: bytes of
    // working PCM of the expected size, or, when the container knows no duration, bytes of the
    // input read of its size. Only the report after the commit reaches the total.
    DecodeResult DecodeInto(IPcmSink& sink, const JobControl& control);

private:
    DecodeOptions options_;
    std::filesystem::path input_;
    std::unique_ptr<MediaInput> media_;
};

}  // namespace vt
