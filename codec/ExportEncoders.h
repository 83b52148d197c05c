#pragma once
// How each export format is written: its muxer, its encoder, and the rate, channels and
// sample format that encoder is given. The one place that knows the encoders' rules:
//
//   MP3     libmp3lame, stereo, planar float; the rate as RateForEncoder says
//   WAV     pcm_s16le, the working audio's rate and channels: the samples as they are
//   FLAC    flac, 16-bit, the working audio's rate and channels: lossless
//   Opus    libopus in Ogg, float, always 48,000 Hz (what every Opus decoder plays at)
//   Vorbis  libvorbis in Ogg, planar float, the working rate, quality 0 to 10
//   M4A     FFmpeg's AAC in MPEG-4, planar float, the rate as RateForEncoder says
//
// Beside MP3 (always stereo) the working audio's channel count is kept; where an encoder
// refuses that layout (Opus for three and four channels) the export is stereo. A rate an
// encoder without a list of rates refuses becomes the nearest common rate it takes.

#include "base/Status.h"
#include "codec/ExportFormat.h"
#include "codec/FfmpegPtr.h"

namespace vt {

struct ExportEncoding {
    const char* muxer;    // FFmpeg's short name of the container
    const char* encoder;  // FFmpeg's name of the encoder
    AVSampleFormat sampleFormat;
    bool stereo;    // every export of this kind has two channels
    int fixedRate;  // the only rate the encoder is given; 0: RateForEncoder
};

// The encoding of `kind`; an unresolved Source is written as MP3.
const ExportEncoding& EncodingOf(ExportFormatKind kind);

// The rate to give `codec` for a working rate: the rate itself when the encoder takes it;
// else the highest rate it takes that divides the working rate evenly (the same rate family,
// so 88,200 Hz goes to 44,100 Hz and 96,000 Hz to 48,000 Hz by exact decimation); else the
// highest rate it takes that is not above it; else its lowest rate.
int RateForEncoder(const AVCodec* codec, int wanted);

struct OpenedEncoder {
    Status status;
    AvCodecContextPtr encoder;
};

// Opens the encoder of `format` (its quality applied; 0 is the default) for working audio of
// `sampleRate` and `channels`, for the container `output`. Fails with a message naming the
// encoder and what it refused; a quality out of range fails before any encoder is opened.
OpenedEncoder OpenExportEncoder(ExportFormat format, int sampleRate, int channels, const AVOutputFormat* output);

}  // namespace vt
