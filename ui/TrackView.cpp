#include "ui/TrackView.h"

#include <QLabel>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "ui/AudioTrack.h"
#include "ui/TimeRuler.h"

namespace vt::ui {

TrackView::~TrackView() {
    if (track_ && track_->trackView() == this) track_->SetTrackView(nullptr);
    if (ruler_ && ruler_->trackView() == this) ruler_->SetTrackView(nullptr);
}

void TrackView::Attach(SAudioTrack* track, TimeRuler* ruler, QScrollArea* scroll, QLabel* position,
                       QLabel* start, QLabel* end, QLabel* length) {
    track_ = track;
    ruler_ = ruler;
    scroll_ = scroll;
    position_ = position;
    start_ = start;
    end_ = end;
    length_ = length;
    if (track) track->SetTrackView(this);
    if (ruler) ruler->SetTrackView(this);
}

void TrackView::AttachByName(QWidget* window) {
    Attach(window->findChild<SAudioTrack*>(QStringLiteral("audiotrack")),
           window->findChild<TimeRuler*>(QStringLiteral("timeruler")),
           window->findChild<QScrollArea*>(QStringLiteral("scroll")),
           window->findChild<QLabel*>(QStringLiteral("position")),
           window->findChild<QLabel*>(QStringLiteral("start_time")),
           window->findChild<QLabel*>(QStringLiteral("end_time")),
           window->findChild<QLabel*>(QStringLiteral("sele_time")));
}

int TrackView::PixelsPerUnit() const {
    // Every position on the panel divides by this, so a missing ruler or a layout without a
    // usable "offset" falls back to the standard unit instead of dividing by zero.
    const int offset = ruler_ ? ruler_->PixelsPerUnit() : 0;
    return offset > 0 ? offset : kDefaultPixelsPerUnit;
}

int TrackView::PixelsForSeconds(double seconds) const {
    return static_cast<int>(seconds / SecondsPerUnit() * PixelsPerUnit());
}

double TrackView::SecondsAt(double contentX) const { return contentX / PixelsPerUnit() * SecondsPerUnit(); }

void TrackView::ZoomIn() {
    if (zoomIndex_ > 0) {
        --zoomIndex_;
        if (track_) track_->OnZoomChanged();
    }
    InvalidatePanel();
}

void TrackView::ZoomOut() {
    if (zoomIndex_ < largestZoomIndex_) {
        ++zoomIndex_;
        if (track_) track_->OnZoomChanged();
    }
    InvalidatePanel();
}

int TrackView::InitialZoomIndex(double durationSeconds) {
    const double c = std::ceil(durationSeconds);
    // The longest duration (whole seconds) each zoom level opens; longer audio opens at 3600.
    static constexpr std::array<int, 8> kLongest{4, 14, 29, 59, 299, 899, 1799, 3599};
    for (std::size_t i = 0; i < kLongest.size(); ++i) {
        if (c <= kLongest[i]) return static_cast<int>(i);
    }
    return static_cast<int>(kLongest.size());
}

void TrackView::PickInitialZoom(double durationSeconds) {
    zoomIndex_ = largestZoomIndex_ = InitialZoomIndex(durationSeconds);
}

int TrackView::InitialContentWidth(double durationSeconds, int secondsPerUnit, int pixelsPerUnit) {
    const auto seconds = static_cast<long long>(std::ceil(std::max(durationSeconds, 0.0)));
    return static_cast<int>(seconds / secondsPerUnit * pixelsPerUnit);
}

void TrackView::SetViewWidth(int width) {
    if (scroll_ && scroll_->widget()) scroll_->widget()->setFixedWidth(width);
    if (track_) track_->setFixedWidth(width);
    if (ruler_) ruler_->setFixedWidth(width);
}

void TrackView::InvalidatePanel() {
    if (track_) {
        track_->EnsureCurrentPicture();
        track_->update();
    }
    if (ruler_) ruler_->update();
    if (scroll_) scroll_->viewport()->update();
}

int TrackView::ScrollX() const { return scroll_ ? scroll_->horizontalScrollBar()->value() : 0; }

int TrackView::VisibleWidth() const {
    if (scroll_) return scroll_->viewport()->width();
    return track_ ? track_->width() : 0;
}

int TrackView::ViewportX(int trackX) const {
    if (scroll_ && track_ && scroll_->viewport()->isAncestorOf(track_)) {
        return track_->mapTo(scroll_->viewport(), QPoint(trackX, 0)).x();
    }
    return trackX;
}

void TrackView::ScrollLines(int lines) {
    if (!scroll_) return;
    const auto action = lines > 0 ? QAbstractSlider::SliderSingleStepAdd : QAbstractSlider::SliderSingleStepSub;
    for (int i = 0; i < std::abs(lines); ++i) scroll_->horizontalScrollBar()->triggerAction(action);
}

void TrackView::ScrollPageRight() {
    if (scroll_) scroll_->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
}

void TrackView::OnImportCompleted(double durationSeconds) {
    PickInitialZoom(durationSeconds);
    const int width = InitialContentWidth(durationSeconds, SecondsPerUnit(), PixelsPerUnit());
    if (width > kMinViewWidth) SetViewWidth(width);
    if (track_) track_->BuildInitialPicture();
}

void TrackView::OnSessionRestored(double currentDurationSeconds) {
    PickInitialZoom(currentDurationSeconds);
    const int width = InitialContentWidth(currentDurationSeconds, SecondsPerUnit(), PixelsPerUnit());
    if (width > kMinViewWidth) SetViewWidth(width);
    if (track_) track_->RestorePictures();
}

void TrackView::FollowPlayTime(double seconds) {
    const int spu = SecondsPerUnit();
    const int ppu = PixelsPerUnit();
    if (seconds >= static_cast<double>(VisibleWidth() + ScrollX()) / ppu * spu) ScrollPageRight();
    if (track_) track_->ShowPlayTime(seconds);
}

}  // namespace vt::ui
