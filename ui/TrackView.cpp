/*
 * Binds a track, ruler, scroll area and labels into one panel and keeps their zoom, widths and
 * scroll position in step. Conversions between times and pixels use Scale(), built from the
 * current zoom index and the ruler's unit width, so a zoom change must be followed by a redraw and
 * a new scroll range. LimitScrollRange caps the scroll bar, and a hook on the bar's rangeChanged
 * signal applies the cap again when the scroll area resets it. After an import or restore the zoom
 * is picked first, because the content width is computed from it.
 */
#include "ui/TrackView.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "ui/AudioTrack.h"
#include "ui/TimeRuler.h"

namespace vt::ui {

TrackView::~TrackView() {
    // The hook's lambda captures this view and the scroll bar may outlive it, so the connection
    // has to be cut here.
    QObject::disconnect(scrollLimitHook_);
    // Another view may have taken the track over since, so only a binding that still points here
    // is cleared.
    if (track_ && track_->trackView() == this) track_->SetTrackView(nullptr);
    if (ruler_ && ruler_->trackView() == this) ruler_->SetTrackView(nullptr);
}

void TrackView::Attach(SAudioTrack* track, TimeRuler* ruler, QScrollArea* scroll, QLabel* position,
                       QLabel* start, QLabel* end, QLabel* length) {
    // The hook belongs to the previous scroll bar; with the handle emptied, the next
    // LimitScrollRange connects to the new one.
    QObject::disconnect(scrollLimitHook_);
    scrollLimitHook_ = {};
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

void TrackView::ZoomIn(std::optional<double> anchorSeconds) { ZoomTo(std::max(zoomIndex_ - 1, 0), anchorSeconds); }

void TrackView::ZoomOut(std::optional<double> anchorSeconds) {
    // The largest index is the level picked when the audio was opened, so zooming out stops there;
    // until then both indexes are 0.
    ZoomTo(std::min(zoomIndex_ + 1, largestZoomIndex_), anchorSeconds);
}

void TrackView::ZoomTo(int index, std::optional<double> anchorSeconds) {
    if (index == zoomIndex_) {
        InvalidatePanel();
        return;
    }
    double anchor = 0;
    if (anchorSeconds) {
        anchor = *anchorSeconds;
    } else if (track_) {
        const Selection selection = track_->GetSelectionTimes();
        anchor = (selection.start + selection.end) / 2;
    }
    const int visible = VisibleWidth();
    // Measured under the old scale, before zoomIndex_ changes. With 184 pixels per unit, an anchor
    // at 10 s and 5 s per unit lies at x = 368; scrolled to 200, it is 168 into the view. At 1 s
    // per unit it lies at 1840, so the scroll goes to 1672.
    int anchorInView = Scale().XOf(anchor) - ScrollX();
    if (anchorInView < 0 || anchorInView > visible) anchorInView = visible / 2;
    zoomIndex_ = index;
    if (track_) track_->OnZoomChanged();
    // The new picture sets the content width; the scroll position follows it.
    InvalidatePanel();
    if (scroll_) {
        // setValue clamps to the bar's range, so the range must fit the new scale before the
        // anchor is put back.
        LimitScrollRange();
        scroll_->horizontalScrollBar()->setValue(Scale().XOf(anchor) - anchorInView);
    }
}

int TrackView::InitialZoomIndex(double durationSeconds) {
    // Rounding up puts 14.2 s past the 14 entry: it counts as 15 and gets index 2, which is 15 s
    // per unit in kZoomTable.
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

int TrackView::InitialContentWidth(double durationSeconds, TrackScale scale) {
    const auto seconds = static_cast<std::int64_t>(std::ceil(std::max(durationSeconds, 0.0)));
    // Cuts down to whole units: at 184 pixels per unit, 36000 s at 3600 s per unit gives 1840, and
    // 100 s at 60 s per unit gives 184.
    return static_cast<int>(std::min<std::int64_t>(scale.UnitX(static_cast<std::int64_t>(static_cast<double>(seconds) / scale.secondsPerUnit)), INT32_MAX));
}

void TrackView::SetViewWidth(int width) {
    if (scroll_ && scroll_->widget()) scroll_->widget()->setFixedWidth(width);
    if (track_) track_->setFixedWidth(width);
    if (ruler_) ruler_->setFixedWidth(width);
    LimitScrollRange();
}

void TrackView::InvalidatePanel() {
    if (track_) {
        track_->EnsureCurrentPicture();
        track_->update();
    }
    if (ruler_) ruler_->update();
    if (scroll_) scroll_->viewport()->update();
    // An edit or a step in the history changes where the audio ends.
    LimitScrollRange();
}

int TrackView::ScrollX() const { return scroll_ ? scroll_->horizontalScrollBar()->value() : 0; }

int TrackView::VisibleWidth() const {
    if (scroll_) return scroll_->viewport()->width();
    return track_ ? track_->width() : 0;
}

int TrackView::ViewportX(int trackX) const {
    // mapTo is only valid towards an ancestor, hence the check before it.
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

void TrackView::ScrollWheel(int angle) {
    if (!scroll_) return;
    QScrollBar* bar = scroll_->horizontalScrollBar();
    const int lines = QApplication::wheelScrollLines();
    // Multiplying before dividing keeps partial notches: an angle of 40 with 3 lines and a step of
    // 20 moves 20 pixels.
    bar->setValue(bar->value() - static_cast<int>(static_cast<long long>(angle) * lines * bar->singleStep() / 120));
}

void TrackView::RevealTime(double seconds) {
    if (!scroll_) return;
    const int x = Scale().XOf(seconds);
    if (x >= ScrollX() && x < ScrollX() + VisibleWidth()) return;
    scroll_->horizontalScrollBar()->setValue(x - VisibleWidth() / 2);
}

int TrackView::ScrollLimit() const {
    // Without audio (an infinite end) the limit saturates: nothing limits the scroll.
    const double end = track_ ? track_->AudioEndSeconds() : std::numeric_limits<double>::infinity();
    return Scale().XOf(end);
}

void TrackView::LimitScrollRange() {
    if (!scroll_ || !scroll_->widget()) return;
    QScrollBar* bar = scroll_->horizontalScrollBar();
    if (!scrollLimitHook_) {
        // The scroll area sets the range afresh whenever the content or the viewport resizes.
        scrollLimitHook_ = QObject::connect(bar, &QScrollBar::rangeChanged, [this](int, int) { LimitScrollRange(); });
    }
    // The content's fixed width: its geometry follows only once the scroll area lays it out.
    const int content = std::max(scroll_->widget()->minimumWidth(), 0);
    const int room = std::max(content - scroll_->viewport()->width(), 0);
    // Content 1840 wide in a viewport of 800 leaves room for 1040; audio ending at x = 900 lowers
    // the maximum to 900.
    const int maximum = std::min(room, ScrollLimit());
    // setRange emits rangeChanged, which calls back in here; the nested pass finds the maximum
    // already equal and stops.
    if (bar->maximum() != maximum) bar->setRange(0, maximum);
}

void TrackView::OnImportCompleted(double durationSeconds) {
    PickInitialZoom(durationSeconds);
    const int width = InitialContentWidth(durationSeconds, Scale());
    if (width > kMinViewWidth) SetViewWidth(width);
    if (track_) track_->BuildInitialPicture();
}

void TrackView::OnSessionRestored(double currentDurationSeconds) {
    PickInitialZoom(currentDurationSeconds);
    const int width = InitialContentWidth(currentDurationSeconds, Scale());
    if (width > kMinViewWidth) SetViewWidth(width);
    if (track_) track_->RestorePictures();
}

void TrackView::FollowPlayTime(double seconds) {
    // Turns one page at most per call, so a larger jump is caught up over later reports.
    if (seconds >= SecondsAt(VisibleWidth() + ScrollX())) ScrollPageRight();
    if (track_) track_->ShowPlayTime(seconds);
}

}  // namespace vt::ui
