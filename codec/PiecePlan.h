#pragma once
// Where the pieces of a decode in pieces begin. Every piece but the first starts at a packet of
// the audio stream found by its byte position, and is preceded by a pre-roll: the packets just
// before it, decoded with their output dropped, which bring a fresh decoder to the exact state
// of one that decoded the stream from its start. Only decoders whose state is known to come
// back this way, in the plain audio containers, are split; every other input is one piece.

#include <cstdint>
#include <vector>

namespace vt {

class MediaInput;

// Inputs shorter than this are one piece: a second reader and thread would cost more than
// they save.
inline constexpr double kPiecesFromSeconds = 20.0;

struct PiecePlan {
    // Piece k (k >= 1) starts at the first packet of the stream at or past byte starts[k - 1].
    std::vector<std::int64_t> starts;
    int preroll = 0;  // packets decoded and dropped before a piece

    int pieces() const { return static_cast<int>(starts.size()) + 1; }
};

// The plan for decoding `media` with `workers` workers. One piece unless the decoder splits
// exactly, the container knows the duration and it is at least `fromSeconds`. Where
// `forcedStarts` is not empty it gives the byte positions of the starts (tests put a start on
// a chosen packet); otherwise they are spread so that the pieces end together, since every
// reader but the first reads the packets before its piece without decoding them.
PiecePlan PlanPieces(const MediaInput& media, int workers, double fromSeconds,
                     const std::vector<std::int64_t>& forcedStarts);

// Follows the packets of the stream in order and tells the piece each belongs to, the same
// way in every reader of the file.
class PieceTracker {
public:
    explicit PieceTracker(const PiecePlan& plan) : plan_(plan) {}
    // The piece of the next packet, which lies at byte `position` (negative: unknown, which
    // never starts a piece).
    int Next(std::int64_t position);

private:
    const PiecePlan& plan_;
    int piece_ = 0;
};

}  // namespace vt
