#include "ui/track/TrackView.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "ui/track/AudioTrack.h"
#include "ui/track/TimeRuler.h"

namespace vt::ui {

TrackView::~TrackView() {
    QObject::disconnect(scrollLimitHook_);
    QObject::disconnect(userScrollHook_);
    QObject::disconnect(windowHook_);
    if (track_ && track_->trackView() == this) track_->SetTrackView(nullptr);
    if (ruler_ && ruler_->trackView() == this) ruler_->SetTrackView(nullptr);
}

void TrackView::Attach(SAudioTrack* track, TimeRuler* ruler, QScrollArea* scroll, QLabel* position,
                       QLabel* start, QLabel* end, QLabel* length) {
    QObject::disconnect(scrollLimitHook_);
    QObject::disconnect(userScrollHook_);
    QObject::disconnect(windowHook_);
    scrollLimitHook_ = {};
    userScrollHook_ = {};
    windowHook_ = {};
    originX_ = 0;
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

namespace {
// Two levels closer than this are the same level (a fit level computed afresh, a step).
bool SameLevel(double a, double b) { return std::abs(a - b) <= 1e-9 * std::max(a, b); }
}  // namespace

double TrackView::FitSecondsPerUnit(double durationSeconds, int visibleWidth, int pixelsPerUnit) {
    if (!(durationSeconds > 0) || !std::isfinite(durationSeconds) || visibleWidth <= 0 || pixelsPerUnit <= 0) {
        return kFinestSecondsPerUnit;
    }
    return std::max(kFinestSecondsPerUnit, durationSeconds * pixelsPerUnit / visibleWidth);
}

double TrackView::FitSecondsPerUnit() const {
    return FitSecondsPerUnit(track_ ? track_->AudioEndSeconds() : 0, VisibleWidth(), PixelsPerUnit());
}

void TrackView::ZoomIn(std::optional<double> anchorSeconds) {
    // The next table step finer than the shown level; none below the finest.
    double next = secondsPerUnit_;
    for (auto it = kZoomSteps.rbegin(); it != kZoomSteps.rend(); ++it) {
        if (*it < secondsPerUnit_ && !SameLevel(*it, secondsPerUnit_)) {
            next = *it;
            break;
        }
    }
    atFit_ = false;
    SetLevel(next, anchorSeconds);
}

void TrackView::ZoomOut(std::optional<double> anchorSeconds) {
    const double fit = FitSecondsPerUnit();
    // At fit, or coarser (the audio got shorter since), there is nothing more to see.
    if (secondsPerUnit_ > fit || SameLevel(secondsPerUnit_, fit)) {
        SetLevel(secondsPerUnit_, anchorSeconds);
        return;
    }
    double next = fit;
    for (const double step : kZoomSteps) {
        if (step > secondsPerUnit_ && !SameLevel(step, secondsPerUnit_)) {
            next = step;
            break;
        }
    }
    atFit_ = next > fit || SameLevel(next, fit);
    SetLevel(std::min(next, fit), anchorSeconds);
}

void TrackView::ZoomToFit() {
    atFit_ = true;
    fitWidth_ = VisibleWidth();
    SetLevel(FitSecondsPerUnit(), 0.0);
}

void TrackView::ZoomToSelection() {
    if (!track_) return;
    const Selection selection = track_->GetSelectionTimes();
    const int visible = VisibleWidth();
    if (!(selection.end > selection.start) || visible <= 0) {
        InvalidatePanel();
        return;
    }
    const double fit = FitSecondsPerUnit();
    const double wanted = (selection.end - selection.start) * PixelsPerUnit() / visible;
    atFit_ = wanted > fit || SameLevel(wanted, fit);
    SetLevel(atFit_ ? fit : std::max(wanted, kFinestSecondsPerUnit), std::nullopt);
    // The selection's start at the view's left edge (centred when the finest level leaves room).
    const TrackScale scale = Scale();
    const std::int64_t width = scale.ContentXOf(selection.end) - scale.ContentXOf(selection.start);
    ScrollToContent(scale.ContentXOf(selection.start) - std::max<std::int64_t>(visible - width, 0) / 2);
}

void TrackView::ZoomTo(double secondsPerUnit, std::optional<double> anchorSeconds) {
    if (!(secondsPerUnit > 0) || !std::isfinite(secondsPerUnit)) return;
    atFit_ = false;
    SetLevel(std::max(secondsPerUnit, kFinestSecondsPerUnit), anchorSeconds);
}

void TrackView::SetLevel(double secondsPerUnit, std::optional<double> anchorSeconds) {
    if (atFit_) fitWidth_ = VisibleWidth();
    if (secondsPerUnit == secondsPerUnit_) {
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
    int anchorInView = Scale().XOf(anchor) - ScrollX();
    if (anchorInView < 0 || anchorInView > visible) anchorInView = visible / 2;
    secondsPerUnit_ = secondsPerUnit;
    // The play line, wherever the zoom put it, is followed again.
    viewMovedByUser_ = false;
    if (track_) track_->OnZoomChanged();
    // The new picture sets the content width; the scroll position follows it.
    InvalidatePanel();
    ScrollToContent(Scale().ContentXOf(anchor) - anchorInView);
}

void TrackView::SetViewWidth(int width) {
    windowWidth_ = width;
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
    if (scroll_ && track_ && scroll_->viewport()->isAncestorOf(track_)) {
        return track_->mapTo(scroll_->viewport(), QPoint(trackX, 0)).x();
    }
    return trackX;
}

void TrackView::ScrollLines(int lines) {
    if (!scroll_) return;
    viewMovedByUser_ = true;
    const auto action = lines > 0 ? QAbstractSlider::SliderSingleStepAdd : QAbstractSlider::SliderSingleStepSub;
    for (int i = 0; i < std::abs(lines); ++i) scroll_->horizontalScrollBar()->triggerAction(action);
}

void TrackView::ScrollPageRight() {
    if (scroll_) scroll_->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
}

void TrackView::ScrollWheel(int angle) {
    if (!scroll_) return;
    viewMovedByUser_ = true;
    QScrollBar* bar = scroll_->horizontalScrollBar();
    const int lines = QApplication::wheelScrollLines();
    bar->setValue(bar->value() - static_cast<int>(static_cast<long long>(angle) * lines * bar->singleStep() / 120));
}

void TrackView::RevealTime(double seconds) {
    if (!scroll_) return;
    const std::int64_t x = Scale().ContentXOf(seconds);
    if (x >= ContentLeft() && x < ContentLeft() + VisibleWidth()) return;
    viewMovedByUser_ = true;
    ScrollToContent(x - VisibleWidth() / 2);
}

void TrackView::ScrollToContent(std::int64_t contentX) {
    if (!scroll_) return;
    if (contentX < originX_ || contentX > originX_ + windowWidth_ - VisibleWidth()) {
        PlaceWindow(contentX);
        return;
    }
    LimitScrollRange();
    scroll_->horizontalScrollBar()->setValue(static_cast<int>(contentX - originX_));
}

std::int64_t TrackView::LastWindowOrigin() const {
    const double end = track_ ? track_->AudioEndSeconds() : 0;
    if (!std::isfinite(end) || windowWidth_ <= 0) return 0;
    // The window ends at or past the content's end (the audio and the picture's margin).
    const std::int64_t unit = PixelsPerUnit();
    const std::int64_t beyond = Scale().ContentXOf(end) + kPictureMargin - windowWidth_;
    return beyond > 0 ? (beyond + unit - 1) / unit * unit : 0;
}

void TrackView::PlaceWindow(std::int64_t contentLeft) {
    if (!scroll_ || movingWindow_) return;
    movingWindow_ = true;
    // The view in the middle of the window, so that it can move half a window either way.
    const std::int64_t unit = PixelsPerUnit();
    const std::int64_t wanted = contentLeft - std::max(windowWidth_ - VisibleWidth(), 0) / 2;
    const std::int64_t origin = std::clamp<std::int64_t>(wanted, 0, LastWindowOrigin()) / unit * unit;
    if (origin != originX_) {
        const std::int64_t delta = origin - originX_;
        originX_ = origin;
        if (track_) track_->OnWindowMoved(delta);
        InvalidatePanel();
    }
    LimitScrollRange();
    scroll_->horizontalScrollBar()->setValue(static_cast<int>(std::clamp<std::int64_t>(contentLeft - originX_, 0, windowWidth_)));
    movingWindow_ = false;
}

void TrackView::KeepViewInWindow() {
    if (movingWindow_ || !scroll_) return;
    const int quarter = windowWidth_ / 4;
    const int left = ScrollX();
    if ((left < quarter && originX_ > 0) || (left + VisibleWidth() > windowWidth_ - quarter && originX_ < LastWindowOrigin())) {
        PlaceWindow(ContentLeft());
    }
}

int TrackView::ScrollLimit() const {
    // Without audio (an infinite end) the limit saturates: nothing limits the scroll.
    const double end = track_ ? track_->AudioEndSeconds() : std::numeric_limits<double>::infinity();
    return std::max(Scale().XOf(end) - VisibleWidth(), 0);
}

void TrackView::LimitScrollRange() {
    if (!scroll_ || !scroll_->widget()) return;
    QScrollBar* bar = scroll_->horizontalScrollBar();
    if (!scrollLimitHook_) {
        // The scroll area sets the range afresh whenever the content or the viewport resizes.
        scrollLimitHook_ = QObject::connect(bar, &QScrollBar::rangeChanged, [this](int, int) { OnScrollRangeChanged(); });
        // The bar's own buttons, a drag of its handle or a click beside it.
        userScrollHook_ = QObject::connect(bar, &QScrollBar::actionTriggered, [this](int) { viewMovedByUser_ = true; });
        windowHook_ = QObject::connect(bar, &QScrollBar::valueChanged, [this](int) { KeepViewInWindow(); });
    }
    // The content's fixed width: its geometry follows only once the scroll area lays it out.
    const int content = std::max(scroll_->widget()->minimumWidth(), 0);
    const int room = std::max(content - scroll_->viewport()->width(), 0);
    const int maximum = std::min(room, ScrollLimit());
    if (bar->maximum() != maximum) bar->setRange(0, maximum);
}

void TrackView::OnScrollRangeChanged() {
    // A view at fit stays at fit as it resizes (the window shown, maximized or restored).
    if (atFit_ && VisibleWidth() > 0 && VisibleWidth() != fitWidth_ && track_ &&
        std::isfinite(track_->AudioEndSeconds())) {
        fitWidth_ = VisibleWidth();
        const double fit = FitSecondsPerUnit();
        if (!SameLevel(fit, secondsPerUnit_)) {
            SetLevel(fit, 0.0);
            return;
        }
    }
    LimitScrollRange();
}

void TrackView::ShowFirstView(double durationSeconds, std::optional<double> secondsPerUnit) {
    atFit_ = !secondsPerUnit;
    fitWidth_ = VisibleWidth();
    secondsPerUnit_ = secondsPerUnit ? std::max(*secondsPerUnit, kFinestSecondsPerUnit)
                                     : FitSecondsPerUnit(durationSeconds, fitWidth_, PixelsPerUnit());
    originX_ = 0;
    viewMovedByUser_ = false;
    if (scroll_) scroll_->horizontalScrollBar()->setValue(0);
}

void TrackView::OnImportCompleted(double durationSeconds, std::optional<double> secondsPerUnit) {
    ShowFirstView(durationSeconds, secondsPerUnit);
    // The picture fits the view's width to itself.
    if (track_) track_->BuildInitialPicture();
    LimitScrollRange();
}

void TrackView::OnSessionRestored(double currentDurationSeconds) {
    ShowFirstView(currentDurationSeconds, std::nullopt);
    if (track_) track_->RestorePictures();
    LimitScrollRange();
}

void TrackView::FollowPlayTime(double seconds) {
    const std::int64_t left = ContentLeft();
    const int visible = VisibleWidth();
    const std::int64_t x = Scale().ContentXOf(seconds);
    const bool inView = x >= left && x < left + visible;
    if (inView) viewMovedByUser_ = false;
    if (scroll_ && !inView && !viewMovedByUser_ && visible > 0) {
        if (x >= left + visible) {
            // Whole pages, as many as bring the time into view (one, unless zoomed in far).
            const std::int64_t page = std::max(scroll_->horizontalScrollBar()->pageStep(), 1);
            ScrollToContent(left + (x - left) / page * page);
        } else {
            ScrollToContent(x);  // back to the start of a loop or a seek: the line at the left edge
        }
    }
    if (track_) track_->ShowPlayTime(seconds);
}

}  // namespace vt::ui
