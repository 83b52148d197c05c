#include "ui/track/TrackView.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/AudioManage.h"
#include "ui/look/Texts.h"
#include "ui/track/AudioTrack.h"
#include "ui/track/TimeRuler.h"
#include "ui/track/TrackTime.h"

namespace vt::ui {

TrackView::TrackView() = default;

TrackView::~TrackView() {
    QObject::disconnect(scrollLimitHook_);
    QObject::disconnect(userScrollHook_);
    QObject::disconnect(windowHook_);
    timeEdits_.reset();
    if (track_ && &track_->model() == &model_) {
        track_->SetModel(nullptr);
        track_->SetVisibleColumns(nullptr);
        track_->SetDragScroll(nullptr);
    }
    if (ruler_ && &ruler_->model() == &model_) ruler_->SetModel(nullptr);
}

void TrackView::Attach(SAudioTrack* track, TimeRuler* ruler, QScrollArea* scroll, QLabel* start, QLabel* end,
                       QLabel* length) {
    QObject::disconnect(scrollLimitHook_);
    QObject::disconnect(userScrollHook_);
    QObject::disconnect(windowHook_);
    scrollLimitHook_ = {};
    userScrollHook_ = {};
    windowHook_ = {};
    model_.SetOriginX(0);
    track_ = track;
    ruler_ = ruler;
    scroll_ = scroll;
    // The ruler first: it hands the layout's unit width to the model the track measures by.
    if (ruler) ruler->SetModel(&model_);
    if (track) {
        track->SetModel(&model_);
        track->SetVisibleColumns([this] { return VisibleColumns(); });
        track->SetDragScroll([this](double x) { return ScrollForDragAt(x); });
        QObject::connect(track, &SAudioTrack::contentWidthWanted, track, [this](int width) { SetViewWidth(width); });
    }
    timeEdits_.reset();
    if (start || end || length) {
        timeEdits_ = std::make_unique<SelectionTimeEdits>(
            model_, start, end, length, [this](TimeField field, const QString& typed) { return TakeTypedTime(field, typed); });
    }
}

SAudioTrack* TrackView::track() const { return track_; }

TimeRuler* TrackView::ruler() const { return ruler_; }

QString TrackView::TakeTypedTime(TimeField field, const QString& typed) {
    const AudioManage* session = model_.session();
    const bool audio = track_ && session && session->hasFile();
    const AudioInfo info = audio ? session->info() : AudioInfo{};
    const std::int64_t frames = audio ? session->GetCurrentFrames() : 0;
    const TypedSelection taken = ApplyTypedTime(field, typed, model_.selection(), frames, info.sampleRate);
    switch (taken.error) {
        case TypedTimeError::None:
            break;
        case TypedTimeError::Malformed:
            return text::T(text::kTypedTimeMalformed);
        case TypedTimeError::Negative:
            return text::T(text::kTypedTimeNegative);
        case TypedTimeError::SecondsPastMinute:
            return text::T(text::kTypedTimeSecondsPastMinute);
        case TypedTimeError::PastEnd:
            return text::T(text::kTypedTimePastEnd).arg(FormatSeconds(audio ? session->GetCurrentDuration() : 0));
    }
    model_.ShowSelection(taken.selection);
    RevealTime(field == TimeField::Start ? taken.selection.start : taken.selection.end);
    // Made by the user like a selection on the track: the window records it.
    emit model_.selectionChosen();
    return {};
}

void TrackView::StepSelection(int direction, bool bySecond, bool extend) {
    const auto step = bySecond ? TrackViewModel::StepSize::Second : TrackViewModel::StepSize::Pixel;
    if (const std::optional<double> moved = model_.StepSelection(direction, step, extend)) RevealTime(*moved);
}

bool TrackView::OnWheel(const QWheelEvent& wheel, bool zoomAllowed) {
    if (wheel.buttons() != Qt::NoButton) return false;
    if (!track_ || !std::isfinite(model_.AudioEndSeconds())) return false;
    // The rows of the track, from the left of the window holding it as far as the track's
    // picture reached in the window's first layout.
    QWidget* window = track_->window();
    const QRect rows(track_->mapTo(window, QPoint(0, 0)), track_->size());
    const int hitRight = static_cast<int>(static_cast<double>(rows.height()) * 810.0 / 242.0);
    const QPoint at = window->mapFromGlobal(wheel.globalPosition().toPoint());
    if (at.x() < 0 || at.x() > hitRight || at.y() < rows.top() || at.y() > rows.bottom()) return false;
    const Qt::KeyboardModifiers keys = wheel.modifiers();
    // Without Ctrl (Shift included) the wheel, and a touchpad's sideways swipe, scroll along
    // the time.
    if (keys == Qt::NoModifier || keys == Qt::ShiftModifier) {
        const QPoint angle = wheel.angleDelta();
        ScrollWheel(angle.x() != 0 ? angle.x() : angle.y());
        return true;
    }
    if (keys != Qt::ControlModifier || !zoomAllowed) return false;
    // One step per notch of 120: a fine wheel or a touchpad sends parts of one, which add up.
    // Turning the other way drops what was left over from the old direction.
    const int delta = wheel.angleDelta().y();
    if (delta == 0) return true;
    if ((delta > 0) != (wheelAngle_ > 0)) wheelAngle_ = 0;
    wheelAngle_ += delta;
    const double seconds = Scale().SecondsAt(track_->mapFrom(window, at).x());
    for (; wheelAngle_ >= kWheelStep; wheelAngle_ -= kWheelStep) ZoomIn(seconds);
    for (; wheelAngle_ <= -kWheelStep; wheelAngle_ += kWheelStep) ZoomOut(seconds);
    return true;
}

namespace {
// Two levels closer than this are the same level (a fit level computed afresh, a step).
bool SameLevel(double a, double b) { return std::abs(a - b) <= 1e-9 * std::max(a, b); }
}  // namespace

double TrackView::FitSecondsPerUnit(double durationSeconds, int visibleWidth, int pixelsPerUnit) {
    if (!(durationSeconds > 0) || !std::isfinite(durationSeconds) || visibleWidth <= 0 || pixelsPerUnit <= 0) {
        return TrackViewModel::kFinestSecondsPerUnit;
    }
    return std::max(TrackViewModel::kFinestSecondsPerUnit, durationSeconds * pixelsPerUnit / visibleWidth);
}

double TrackView::FitSecondsPerUnit() const {
    return FitSecondsPerUnit(track_ ? model_.AudioEndSeconds() : 0, VisibleWidth(), PixelsPerUnit());
}

void TrackView::ZoomIn(std::optional<double> anchorSeconds) {
    // The next table step finer than the shown level; none below the finest.
    const double level = model_.SecondsPerUnit();
    double next = level;
    for (auto it = TrackViewModel::kZoomSteps.rbegin(); it != TrackViewModel::kZoomSteps.rend(); ++it) {
        if (*it < level && !SameLevel(*it, level)) {
            next = *it;
            break;
        }
    }
    atFit_ = false;
    SetLevel(next, anchorSeconds);
}

void TrackView::ZoomOut(std::optional<double> anchorSeconds) {
    const double fit = FitSecondsPerUnit();
    const double level = model_.SecondsPerUnit();
    // At fit, or coarser (the audio got shorter since), there is nothing more to see.
    if (level > fit || SameLevel(level, fit)) {
        SetLevel(level, anchorSeconds);
        return;
    }
    double next = fit;
    for (const double step : TrackViewModel::kZoomSteps) {
        if (step > level && !SameLevel(step, level)) {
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
    const Selection selection = model_.selection();
    const int visible = VisibleWidth();
    if (!(selection.end > selection.start) || visible <= 0) {
        InvalidatePanel();
        return;
    }
    const double fit = FitSecondsPerUnit();
    const double wanted = (selection.end - selection.start) * PixelsPerUnit() / visible;
    atFit_ = wanted > fit || SameLevel(wanted, fit);
    SetLevel(atFit_ ? fit : std::max(wanted, TrackViewModel::kFinestSecondsPerUnit), std::nullopt);
    // The selection's start at the view's left edge (centred when the finest level leaves room).
    const TrackScale scale = Scale();
    const std::int64_t width = scale.ContentXOf(selection.end) - scale.ContentXOf(selection.start);
    ScrollToContent(scale.ContentXOf(selection.start) - std::max<std::int64_t>(visible - width, 0) / 2);
}

void TrackView::ZoomTo(double secondsPerUnit, std::optional<double> anchorSeconds) {
    if (!(secondsPerUnit > 0) || !std::isfinite(secondsPerUnit)) return;
    atFit_ = false;
    SetLevel(std::max(secondsPerUnit, TrackViewModel::kFinestSecondsPerUnit), anchorSeconds);
}

void TrackView::SetLevel(double secondsPerUnit, std::optional<double> anchorSeconds) {
    if (atFit_) fitWidth_ = VisibleWidth();
    if (secondsPerUnit == model_.SecondsPerUnit()) {
        InvalidatePanel();
        return;
    }
    double anchor = 0;
    if (anchorSeconds) {
        anchor = *anchorSeconds;
    } else if (track_) {
        const Selection selection = model_.selection();
        anchor = (selection.start + selection.end) / 2;
    }
    const int visible = VisibleWidth();
    int anchorInView = Scale().XOf(anchor) - ScrollX();
    if (anchorInView < 0 || anchorInView > visible) anchorInView = visible / 2;
    // The track and ruler follow the model to the new scale.
    model_.SetSecondsPerUnit(secondsPerUnit);
    // The play line, wherever the zoom put it, is followed again.
    viewMovedByUser_ = false;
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
    // A fitted view stays fitted to whatever length an edit, undo or redo left.
    const double end = model_.AudioEndSeconds();
    if (atFit_ && track_ && VisibleWidth() > 0 && end > 0 && std::isfinite(end) &&
        !SameLevel(FitSecondsPerUnit(), model_.SecondsPerUnit())) {
        SetLevel(FitSecondsPerUnit(), 0.0);
        return;
    }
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

std::pair<int, int> TrackView::VisibleColumns() const {
    if (!scroll_ || !track_) return {0, track_ ? track_->width() - 1 : -1};
    const int left = -ViewportX(0);
    return {left, left + VisibleWidth() - 1};
}

int TrackView::ScrollForDragAt(double trackX) {
    const int scrollBefore = ScrollX();
    const double viewportX = trackX + ViewportX(0);
    if (viewportX >= VisibleWidth()) ScrollLines(1);
    if (viewportX < 0) ScrollLines(-1);
    return ScrollX() - scrollBefore;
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
    const std::int64_t origin = model_.OriginX();
    if (contentX < origin || contentX > origin + windowWidth_ - VisibleWidth()) {
        PlaceWindow(contentX);
        return;
    }
    LimitScrollRange();
    scroll_->horizontalScrollBar()->setValue(static_cast<int>(contentX - origin));
}

std::int64_t TrackView::LastWindowOrigin() const {
    const double end = track_ ? model_.AudioEndSeconds() : 0;
    if (!std::isfinite(end) || windowWidth_ <= 0) return 0;
    // The window ends at or past the content's end (the audio and the picture's margin).
    const std::int64_t unit = PixelsPerUnit();
    const std::int64_t beyond = Scale().ContentXOf(end) + TrackViewModel::kPictureMargin - windowWidth_;
    return beyond > 0 ? (beyond + unit - 1) / unit * unit : 0;
}

void TrackView::PlaceWindow(std::int64_t contentLeft) {
    if (!scroll_ || movingWindow_) return;
    movingWindow_ = true;
    // The view in the middle of the window, so that it can move half a window either way.
    const std::int64_t unit = PixelsPerUnit();
    const std::int64_t wanted = contentLeft - std::max(windowWidth_ - VisibleWidth(), 0) / 2;
    const std::int64_t origin = std::clamp<std::int64_t>(wanted, 0, LastWindowOrigin()) / unit * unit;
    if (origin != model_.OriginX()) {
        // The track and ruler follow the model to the new origin.
        model_.SetOriginX(origin);
        InvalidatePanel();
    }
    LimitScrollRange();
    scroll_->horizontalScrollBar()->setValue(static_cast<int>(std::clamp<std::int64_t>(contentLeft - model_.OriginX(), 0, windowWidth_)));
    movingWindow_ = false;
}

void TrackView::KeepViewInWindow() {
    if (movingWindow_ || !scroll_) return;
    const int quarter = windowWidth_ / 4;
    const int left = ScrollX();
    const std::int64_t origin = model_.OriginX();
    if ((left < quarter && origin > 0) || (left + VisibleWidth() > windowWidth_ - quarter && origin < LastWindowOrigin())) {
        PlaceWindow(ContentLeft());
    }
}

int TrackView::ScrollLimit() const {
    // Without audio (an infinite end) the limit saturates: nothing limits the scroll.
    const double end = track_ ? model_.AudioEndSeconds() : std::numeric_limits<double>::infinity();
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
        std::isfinite(model_.AudioEndSeconds())) {
        fitWidth_ = VisibleWidth();
        const double fit = FitSecondsPerUnit();
        if (!SameLevel(fit, model_.SecondsPerUnit())) {
            SetLevel(fit, 0.0);
            return;
        }
    }
    LimitScrollRange();
}

void TrackView::ShowFirstView(double durationSeconds, std::optional<double> secondsPerUnit) {
    atFit_ = !secondsPerUnit;
    fitWidth_ = VisibleWidth();
    model_.SetSecondsPerUnit(secondsPerUnit ? std::max(*secondsPerUnit, TrackViewModel::kFinestSecondsPerUnit)
                                            : FitSecondsPerUnit(durationSeconds, fitWidth_, PixelsPerUnit()));
    model_.SetOriginX(0);
    viewMovedByUser_ = false;
    if (scroll_) scroll_->horizontalScrollBar()->setValue(0);
}

void TrackView::OnImportCompleted(double durationSeconds, std::optional<double> secondsPerUnit) {
    ShowFirstView(durationSeconds, secondsPerUnit);
    // The picture fits the view's width to itself.
    if (track_) track_->RestorePictures();
    // The import's progress dialog closes on the 100 whatever happened here.
    if (progressSink_) progressSink_(100);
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
    model_.SetPlaySeconds(seconds);
}

}  // namespace vt::ui
