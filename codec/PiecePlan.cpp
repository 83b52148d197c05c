#include "codec/PiecePlan.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "codec/MediaInput.h"

namespace vt {

namespace {

// The MP3 bit reservoir reaches at most 511 bytes back (some 40 frames at the lowest bit
// rates); the filter bank and the overlap carry one frame. 64 frames cover both with room.
constexpr int kMp3PrerollPackets = 64;
// Reading a packet without decoding it costs about this share of decoding it (MP3: the second
// of two pieces of a 10-minute file read its first half in 42 ms, then decoded in 850 ms).
constexpr double kSkipCostShare = 0.05;

}  // namespace

int PrerollPackets(const MediaInput& media) {
    // A piece finds its place from the durations of the packets before it: only the plain
    // audio containers are known to give every packet its duration.
    const char* container = media.format() && media.format()->iformat ? media.format()->iformat->name : "";
    if (std::strcmp(container, "mp3") != 0 && std::strcmp(container, "flac") != 0 &&
        std::strcmp(container, "wav") != 0) {
        return -1;
    }
    const AVCodecContext* decoder = media.decoder();
    // A decoder that holds frames back would hand out pre-roll output after its piece began.
    if (!decoder || !decoder->codec || (decoder->codec->capabilities & AV_CODEC_CAP_DELAY)) return -1;
    switch (decoder->codec_id) {
        case AV_CODEC_ID_MP3:
            return kMp3PrerollPackets;
        case AV_CODEC_ID_FLAC:  // every frame stands alone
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
            return 0;
        default:
            // MP2: its fixed-point synthesis carries each sample's rounding into the next for
            // the whole stream. AC-3 and AAC: their dither and noise generators do the same.
            return -1;
    }
}

PiecePlan PlanPieces(const MediaInput& media, int workers, double fromSeconds,
                     const std::vector<std::int64_t>& forcedStarts) {
    PiecePlan plan;
    const int preroll = PrerollPackets(media);
    if (preroll < 0) return plan;
    plan.preroll = preroll;
    if (!forcedStarts.empty()) {
        plan.starts = forcedStarts;
        return plan;
    }
    if (workers < 2 || media.durationSeconds() < fromSeconds) return plan;
    // Piece k takes t * (1 - s)^k of the file, so that reading the packets before it at the
    // share s of decoding them ends every piece at the same time.
    const double keep = 1.0 - kSkipCostShare;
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
