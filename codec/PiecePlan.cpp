#include "codec/PiecePlan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "codec/MediaInput.h"

namespace vt {

namespace {

// How a decoder is split: the packets a piece decodes and drops before its own, and what
// reading a packet without decoding it costs as a share of decoding it (measured with the
// ffmpeg tool's stream copy against its decode of 10 minutes, start-up taken off).
struct SplitTraits {
    int preroll = 0;
    double skipShare = 0;
};

// The MP3 bit reservoir reaches at most 511 bytes back (some 40 frames at the lowest bit
// rates); the filter bank and the overlap carry one frame. 64 frames cover both with room.
constexpr SplitTraits kMp3{64, 0.1};
constexpr SplitTraits kFlac{0, 0.2};  // every frame stands alone
constexpr SplitTraits kPcm{0, 0.5};   // decoding is little more than reading

// How the opened input splits exactly, or nothing where it cannot.
std::optional<SplitTraits> TraitsOf(const MediaInput& media) {
    // A piece finds its place from the durations of the packets before it: only the plain
    // audio containers are known to give every packet its duration.
    const char* container = media.format() && media.format()->iformat ? media.format()->iformat->name : "";
    if (std::strcmp(container, "mp3") != 0 && std::strcmp(container, "flac") != 0 &&
        std::strcmp(container, "wav") != 0) {
        return std::nullopt;
    }
    const AVCodecContext* decoder = media.decoder();
    // A decoder that holds frames back would hand out pre-roll output after its piece began.
    if (!decoder || !decoder->codec || (decoder->codec->capabilities & AV_CODEC_CAP_DELAY)) return std::nullopt;
    switch (decoder->codec_id) {
        case AV_CODEC_ID_MP3:
            return kMp3;
        case AV_CODEC_ID_FLAC:
            return kFlac;
        case AV_CODEC_ID_PCM_U8:
        case AV_CODEC_ID_PCM_S8:
        case AV_CODEC_ID_PCM_S16LE:
        case AV_CODEC_ID_PCM_S16BE:
        case AV_CODEC_ID_PCM_S24LE:
        case AV_CODEC_ID_PCM_S24BE:
        case AV_CODEC_ID_PCM_S32LE:
        case AV_CODEC_ID_PCM_S32BE:
        case AV_CODEC_ID_PCM_F32LE:
        case AV_CODEC_ID_PCM_F32BE:
        case AV_CODEC_ID_PCM_F64LE:
        case AV_CODEC_ID_PCM_F64BE:
            return kPcm;
        default:
            // MP2: its fixed-point synthesis carries each sample's rounding into the next for
            // the whole stream. AC-3 and AAC: their dither and noise generators do the same.
            return std::nullopt;
    }
}

}  // namespace

PiecePlan PlanPieces(const MediaInput& media, int workers, double fromSeconds,
                     const std::vector<std::int64_t>& forcedStarts) {
    PiecePlan plan;
    const std::optional<SplitTraits> traits = TraitsOf(media);
    if (!traits) return plan;
    plan.preroll = traits->preroll;
    if (!forcedStarts.empty()) {
        plan.starts = forcedStarts;
        return plan;
    }
    if (workers < 2 || media.durationSeconds() < fromSeconds) return plan;
    // Piece k takes t * (1 - s)^k of the file, so that reading the packets before it at the
    // share s of decoding them ends every piece at the same time.
    const double keep = 1.0 - traits->skipShare;
    double sum = 0;
    for (int k = 0; k < workers; ++k) sum += std::pow(keep, k);
    double start = 0;
    for (int k = 1; k < workers; ++k) {
        start += std::pow(keep, k - 1) / sum;
        plan.starts.push_back(static_cast<std::int64_t>(start * static_cast<double>(media.fileSize())));
    }
    return plan;
}

int PieceTracker::Next(std::int64_t position) {
    while (position >= 0 && piece_ + 1 < plan_.pieces() &&
           position >= plan_.starts[static_cast<std::size_t>(piece_)]) {
        ++piece_;
    }
    return piece_;
}

}  // namespace vt
