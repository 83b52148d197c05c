#include "ui/track/WaveformPicture.h"

#include <algorithm>
#include <bit>

namespace vt::ui {

namespace {

// A stand-in may be this many times coarser than what the view asks for.
constexpr double kStandInCoarseness = 16;
// The most entries one read makes: a bound on what a paint of the whole content (a grab of
// the track) asks for at a close zoom. A view is a few thousand columns.
constexpr std::int64_t kMostEntriesPerRead = 65536;

}  // namespace

WaveformPictures::WaveformPictures(QObject* context, std::function<void()> arrived)
    : reader_(context), arrived_(std::move(arrived)) {}

WaveformPictures::Picture* WaveformPictures::At(int n) {
    return n >= 0 && static_cast<std::size_t>(n) < pictures_.size() ? &pictures_[static_cast<std::size_t>(n)] : nullptr;
}

const WaveformPictures::Picture* WaveformPictures::At(int n) const {
    return n >= 0 && static_cast<std::size_t>(n) < pictures_.size() ? &pictures_[static_cast<std::size_t>(n)] : nullptr;
}

WaveformPictures::Picture* WaveformPictures::Find(int n, std::uint64_t id) {
    Picture* picture = At(n);
    return picture && picture->id == id ? picture : nullptr;
}

void WaveformPictures::Assign(std::size_t count) {
    reader_.Clear();
    asked_ = {};
    pictures_.clear();
    pictures_.shrink_to_fit();
    pictures_.resize(count);
    for (Picture& picture : pictures_) picture.id = nextId_++;
}

void WaveformPictures::Renew(int n) {
    if (n < 0) return;
    pictures_.resize(static_cast<std::size_t>(n));
    pictures_.emplace_back().id = nextId_++;
}

void WaveformPictures::Truncate(int n) {
    if (n >= 0 && static_cast<std::size_t>(n) < pictures_.size()) pictures_.resize(static_cast<std::size_t>(n));
}

void WaveformPictures::Load(int n, const VersionFile& file) {
    Picture* picture = At(n);
    if (!picture || picture->loading || picture->unreadable || !picture->coarse.empty()) return;
    picture->loading = true;
    reader_.LoadCoarse(file.path, file.channels, [this, n, id = picture->id](std::vector<SpanPtr> levels) {
        Picture* p = Find(n, id);
        if (!p) return;
        p->loading = false;
        p->unreadable = levels.empty();
        p->coarse = std::move(levels);
        arrived_();
    });
}

bool WaveformPictures::Loaded(int n) const {
    const Picture* picture = At(n);
    return picture && !picture->coarse.empty();
}

const WaveSpan* WaveformPictures::SpanFor(int n, const VersionFile& file, const WaveformLayout& layout, int left,
                                          int right) {
    Picture* picture = At(n);
    if (!picture || file.frames <= 0) return nullptr;
    Load(n, file);
    const double framesPerPixel = layout.FramesPerPixel();
    // The coarsest level with at least one entry per column.
    const WaveSpan* coarse = nullptr;
    for (const SpanPtr& level : picture->coarse) {
        if (static_cast<double>(level->step) <= framesPerPixel) coarse = level.get();
    }
    if (coarse) return coarse;

    // A close view: entries of the largest power of two frames within a column, single
    // frames where samples are drawn.
    const std::int64_t step =
        framesPerPixel < kSampleLineFramesPerPixel
            ? 1
            : std::min<std::int64_t>(std::bit_floor(static_cast<std::uint64_t>(framesPerPixel)), PeakLevelFrames(1) / 2);
    const std::int64_t first = std::max<std::int64_t>(layout.FirstFrameAt(left), 0);
    const std::int64_t most = kMostEntriesPerRead * step;
    const std::int64_t end = std::min({layout.EndFrameAt(right), file.frames, first + most / 2});
    if (first >= end) return nullptr;
    const SpanPtr& close = picture->close;
    if (close && close->step == step && close->Covers(first, end, file.frames)) return close.get();

    const bool askedAlready =
        asked_.id == picture->id && asked_.step == step && asked_.first <= first && asked_.end >= end;
    if (!askedAlready) {
        // Half a view either side as well, so that a scroll finds it read.
        const std::int64_t margin = std::min((end - first) / 2, most / 4) + step;
        const std::int64_t askFirst = std::max<std::int64_t>(first - margin, 0) / step * step;
        const std::int64_t askEnd = std::min(end + margin, file.frames);
        asked_ = {picture->id, askFirst, askEnd, step, false};
        WaveformReader::SpanRequest request{file.path, file.channels, file.frames, askFirst, askEnd - askFirst, step};
        reader_.ReadSpan(request, [this, n, id = picture->id, step, askFirst](SpanPtr span) {
            if (asked_.id == id && asked_.step == step && asked_.first == askFirst) asked_.arrived = true;
            Picture* p = Find(n, id);
            if (!p || !span) return;  // a failed read is not asked again for this view
            p->close = std::move(span);
            arrived_();
        });
    }
    // Meanwhile what was read for an earlier view, or the finest coarse level, stands in.
    if (close && close->Covers(first, end, file.frames)) return close.get();
    if (!picture->coarse.empty() &&
        static_cast<double>(picture->coarse.front()->step) <= kStandInCoarseness * std::max(framesPerPixel, 1.0)) {
        return picture->coarse.front().get();
    }
    return nullptr;
}

bool WaveformPictures::pending() const {
    if (!asked_.arrived) return true;
    return std::any_of(pictures_.begin(), pictures_.end(), [](const Picture& p) { return p.loading; });
}

std::size_t WaveformPictures::heldBytes() const {
    std::size_t bytes = pictures_.capacity() * sizeof(Picture);
    for (const Picture& picture : pictures_) {
        for (const SpanPtr& level : picture.coarse) bytes += level->pairs.capacity() * sizeof(PeakPair);
        if (picture.close) bytes += picture.close->pairs.capacity() * sizeof(PeakPair);
    }
    return bytes;
}

}  // namespace vt::ui
