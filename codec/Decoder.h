#pragma once
// Decodes the first audio stream of a media file into working PCM (PcmFormat.h) handed to a
// sink, at the source's own rate and channel count. The steps are those of the encoder: open
// the input, read its packets, drain the decoder's frames, convert them, and finish (flush the
// decoder, judge the outcome, commit the sink). A long input whose decoder allows it is decoded
// in pieces side by side (PiecePlan.h) into exactly the samples one decoder gives. FFmpeg stays
// behind this header.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "base/Status.h"
#include "codec/JobControl.h"
#include "codec/PcmFormat.h"
#include "codec/PcmSink.h"
#include "codec/PiecePlan.h"
#include "codec/SourceFacts.h"

namespace vt {

class MediaInput;

struct DecodeOptions {
    // When positive, a decode stops after this many frames as if the input ended there
    // (the fuzzer bounds tiny inputs that claim hours of audio). Such a decode is one piece.
    std::int64_t frameLimit = 0;
    // Pieces decoded side by side where the input allows it; 0: as the machine allows
    // (DecodeWorkers).
    int workers = 1;
    // Inputs shorter than this many seconds are one piece.
    double piecesFromSeconds = kPiecesFromSeconds;
    // Byte positions where pieces 1, 2 ... start, in place of the spread the decode chooses
    // (tests put a start on a chosen packet). Ignored where the decoder does not split.
    std::vector<std::int64_t> pieceStarts;
};

// The workers a decode with `options` uses: options.workers when positive, else
// VELLUMTONE_IMPORT_THREADS when set (the benchmark compares the two ways through it), else
// the cores this process may run on, at most 4 (each holds a write buffer of 2 MiB).
int DecodeWorkers(const DecodeOptions& options);

struct DecodeResult {
    Status status;
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    std::int64_t frames = 0;  // frames per channel written
    bool completed = false;   // the input's end was reached
    int pieces = 1;           // pieces decoded side by side
    SourceFacts source;       // what an export keeps of the input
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
    // The opened input's codec and tags, as an export uses them (SourceFacts.h); empty once
    // a decode has taken the input.
    SourceFacts sourceFacts() const;

    // Decodes the opened input into `sink` and commits it when the decode succeeded: the end
    // of the input (or of a damaged part, or the frame limit) was reached and audio came out.
    // A stop, a conversion or sink failure, or no audio at all fail without a commit and with
    // frames 0. Frames whose rate or channel count differ from the first are left out.
    //
    // control.progress receives OnProgress(input, done, total) per decoded frame: bytes of
    // working PCM of the expected size, or, when the container knows no duration, bytes of the
    // input read of its size. Only the report after the commit reaches the total.
    DecodeResult DecodeInto(IPcmSink& sink, const JobControl& control);

    // The same decode, in pieces side by side where the options and the input allow it (else
    // in one piece), each read through its own I/O over the same file. The output, the
    // outcome and the progress (one rising count from every piece) are those of DecodeInto.
    // Pieces that turn out not to join exactly (a damaged packet yields fewer frames than its
    // place promised) are dropped and the input is decoded again in one piece. A piece that
    // fails stops the others; its failure is the one reported.
    DecodeResult DecodeInPieces(IPieceSinks& sinks, const JobControl& control);

private:
    // Both decodes; `mayDivide` allows pieces.
    DecodeResult Decode(IPieceSinks& sinks, const JobControl& control, bool mayDivide);

    DecodeOptions options_;
    std::filesystem::path input_;
    std::unique_ptr<MediaInput> media_;
};

}  // namespace vt
