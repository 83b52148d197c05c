#include "ui/track/AudioTrack.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/AudioManage.h"
#include "ui/controls/Accessibility.h"
#include "ui/look/Attributes.h"
#include "ui/track/HistoryRelay.h"
#include "ui/track/TrackTime.h"
#include "ui/track/TrackView.h"

namespace vt::ui {

SAudioTrack::SAudioTrack(QWidget* parent)
    : AttributeWidget(parent, QColor(0xee, 0xee, 0xee)), pictures_(this, [this] { update(); }) {
    setObjectName(QStringLiteral("audiotrack"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    ResetSelection();
}

SAudioTrack::~SAudioTrack() {
    if (session_) session_->SetHistoryObserver(nullptr);
}

bool SAudioTrack::SetOwnAttribute(const QString& name, const QString& value) {
    if (name.compare(QLatin1String("track_offset"), Qt::CaseInsensitive) != 0) return false;
    barSpacing_ = ParseAttributeInt(value);
    return true;
}

void SAudioTrack::SetSession(AudioManage* session) {
    if (session_) session_->SetHistoryObserver(nullptr);
    session_ = session;
    // What the session already holds was reported to no one: a slot per version, built when
    // shown, and the shown one once the window has picked the zoom.
    pictures_.Assign(session_ && session_->hasFile() ? static_cast<std::size_t>(session_->versionCount()) : 0u);
    awaitingZoom_ = true;
    if (!relay_) relay_ = std::make_unique<HistoryRelay>(this, this);
    if (session_) session_->SetHistoryObserver(relay_.get());
    update();
}

TrackScale SAudioTrack::Scale() const {
    return view_ ? view_->Scale() : TrackScale{TrackView::kLoneSecondsPerUnit, TrackView::kDefaultPixelsPerUnit};
}

int SAudioTrack::WindowState() const { return view_ ? view_->WindowState() : 0; }

void SAudioTrack::ShowSelectionTexts(const QString& start, const QString& end, const QString& length) {
    // Assistive technology reads the cursor or selection from the track itself.
    ReportSelection(this, !(times_.end > times_.start), start, end, length);
    if (!view_) return;
    if (QLabel* label = view_->startText()) label->setText(start);
    if (QLabel* label = view_->endText()) label->setText(end);
    if (QLabel* label = view_->lengthText()) label->setText(length);
}

// --- pictures -------------------------------------------------------------------------------

VersionFile SAudioTrack::FileOf(int index) const {
    if (!session_ || session_->info().channels <= 0) return {};
    return VersionFile{session_->GetVersionPath(index), session_->info().channels, session_->GetVersionFrames(index)};
}

void SAudioTrack::BuildPicture(int index) {
    Picture* picture = pictures_.At(index);
    if (!picture) return;
    const TrackScale scale = Scale();
    picture->windowState = WindowState();
    picture->scale = scale;
    const double duration = VersionDuration(index);
    if (duration > 0) {
        const auto units = static_cast<std::int64_t>(std::ceil(duration / scale.secondsPerUnit));
        picture->width = static_cast<int>(std::min<std::int64_t>(scale.UnitX(units) + TrackView::kPictureMargin, INT32_MAX));
    } else {
        picture->width = 10;
    }
    pictures_.Load(index, FileOf(index));
}

double SAudioTrack::VersionDuration(int index) const { return session_ ? session_->GetVersionDuration(index) : 0; }

void SAudioTrack::FitViewWidth(bool defer) {
    if (defer) {
        // Resizing inside a paint would disturb the paint in progress; do it right after, to
        // the picture shown then (another zoom step may have replaced this one meanwhile).
        QTimer::singleShot(0, this, [this] { FitViewWidth(false); });
        return;
    }
    const Picture* picture = CurrentPicture();
    if (!view_ || !picture || picture->scale.pixelsPerUnit <= 0) return;
    // The content is never narrower than the panel's standard width, and shrinks back with
    // the picture so that no empty stretch stays scrollable after zooming out.
    view_->SetViewWidth(std::max(TrackView::kMinViewWidth, std::min(picture->width, TrackView::kWidestWindow)));
}

void SAudioTrack::RestorePictures() {
    // A new history starts with a cursor at its start and no play line.
    awaitingZoom_ = false;
    ResetSelection();
    playTime_ = -1;
    playLineX_ = -1;
    // The shown version's picture is built here, at the zoom just picked; the others when
    // shown. A first picture is no rebuild: the play line keeps its colour.
    RebuildCurrentPictureIfStale(false);
    rebuiltSincePaint_ = false;
    update();
}

void SAudioTrack::BuildInitialPicture() {
    RestorePictures();
    // The import's progress dialog closes on the 100 whatever happened here.
    if (view_) view_->ReportProgress(100);
}

void SAudioTrack::VersionAdded(int n) {
    if (!session_ || n < 0) return;
    // The slot of version n is its own: later ones went with VersionsDiscarded, and missing
    // earlier ones (reports this track never heard) are built when shown.
    pictures_.Renew(n);
    if (awaitingZoom_ || n != session_->historyIndex()) return;
    BuildPicture(n);
    FitViewWidth(false);
}

void SAudioTrack::VersionsDiscarded(int from) {
    pictures_.Truncate(from);
}

void SAudioTrack::Reset() {
    pictures_.Assign(0);
    awaitingZoom_ = true;
    update();
}

SAudioTrack::Picture* SAudioTrack::CurrentPicture() {
    if (!session_) return nullptr;
    return pictures_.At(session_->historyIndex());
}

bool SAudioTrack::RebuildCurrentPictureIfStale(bool deferWidth) {
    // A history just taken over is shown once its zoom is picked, not at the one before.
    Picture* picture = awaitingZoom_ ? nullptr : CurrentPicture();
    if (!picture) return false;
    if (picture->windowState == WindowState() && picture->scale == Scale()) return false;
    BuildPicture(session_->historyIndex());
    FitViewWidth(deferWidth);
    rebuiltSincePaint_ = true;
    return true;
}

void SAudioTrack::EnsureCurrentPicture() { RebuildCurrentPictureIfStale(false); }

int SAudioTrack::pictureWidth(int index) const {
    const Picture* picture = pictures_.At(index);
    return picture ? picture->width : 0;
}

std::size_t SAudioTrack::heldBytes() const { return pictures_.heldBytes(); }

// --- selection ------------------------------------------------------------------------------

void SAudioTrack::ResetSelection() {
    anchor_ = selection_ = PixelSpan{-1, 0};
    UpdateSelectionTexts(selection_);
}

PixelSpan SAudioTrack::BandOf(Selection times, bool cursor) const {
    const TrackScale scale = Scale();
    const auto pixelOf = [scale](double seconds) { return scale.XOf(seconds); };
    if (cursor) {
        const int x = pixelOf(times.end);
        return PixelSpan{x - 1, x};
    }
    const int left = pixelOf(times.start);
    return PixelSpan{left, std::max(pixelOf(times.end), left + 2)};
}

void SAudioTrack::OnZoomChanged() {
    // The selection's times are what edits and playback use; its band follows them to the
    // new scale instead of staying on pixels that now mean other times.
    selection_ = BandOf(times_, selection_.isCursor());
    if (playTime_ >= 0) playLineX_ = Scale().XOf(playTime_);
    update();
}

void SAudioTrack::OnWindowMoved(std::int64_t delta) {
    // A jump across hours of content at a close zoom moves the window by billions of pixels;
    // the anchor saturates as XOf does.
    const auto moved = [delta](int x) {
        return static_cast<int>(std::clamp<std::int64_t>(x - delta, -TrackScale::kFarthestX, TrackScale::kFarthestX));
    };
    anchor_ = PixelSpan{moved(anchor_.left), moved(anchor_.right)};
    OnZoomChanged();
}

void SAudioTrack::ShowSelection(Selection selection) {
    const bool cursor = !(selection.end > selection.start);
    moving_ = MovingEdge::End;
    times_ = cursor ? Selection{selection.end, selection.end} : selection;
    selection_ = BandOf(times_, cursor);
    ShowSelectionTexts(FormatSeconds(times_.start), FormatSeconds(times_.end), FormatSeconds(times_.end - times_.start));
    update();
}

void SAudioTrack::UpdateSelectionTexts(PixelSpan selection) {
    const TrackScale scale = Scale();
    const int contentWidth = std::max(width(), 0);
    const int left = std::clamp(selection.left, 0, contentWidth);
    const int right = std::clamp(selection.right, 0, contentWidth);
    // The edge where the audio ends, and every edge past it, stands for the end itself.
    const double audioEnd = AudioEnd();
    const int endX = AudioEndX();
    const auto timeAt = [&](int x) { return x < endX ? scale.SecondsAt(x) : audioEnd; };
    const auto textAt = [&](int x) { return x < endX ? PixelTimeText(scale.originX + x, scale) : FormatSeconds(audioEnd); };

    QString startText, endText, lengthText = QString::fromUtf8("00:00.00");
    if (selection.isCursor()) {
        // A cursor stands where GetSelectionTimes puts it, and its texts say so.
        times_ = {timeAt(right), timeAt(right)};
        startText = endText = textAt(right);
    } else {
        times_ = {timeAt(left), timeAt(right)};
        startText = textAt(left);
        if (right - left <= 1) {
            endText = startText;
        } else {
            endText = textAt(right);
            lengthText = right < endX ? PixelTimeText(right - left, scale) : FormatSeconds(times_.end - times_.start);
        }
    }
    ShowSelectionTexts(startText, endText, lengthText);
}

Selection SAudioTrack::GetSelectionTimes() const {
    if (selection_.isCursor()) return {times_.end, times_.end};
    return times_;
}

double SAudioTrack::AudioEnd() const {
    if (!session_ || !session_->hasFile()) return std::numeric_limits<double>::infinity();
    return session_->GetCurrentDuration();
}

PixelSpan SAudioTrack::WithinAudio(PixelSpan span) const {
    if (!std::isfinite(AudioEnd())) return span;
    const int endX = AudioEndX();
    span.right = std::min(span.right, endX);
    span.left = std::min(span.left, endX - 1);
    return span;
}

void SAudioTrack::SetSelection(PixelSpan selection) {
    // There is nothing to select past the audio's end: the band stops there.
    selection_ = WithinAudio(selection);
    UpdateSelectionTexts(selection_);
    update();
}

void SAudioTrack::SetSelectionWidth(int width) {
    // An edit at a cursor happened at the cursor's time, one over a selection at its start.
    const int base = selection_.isCursor() ? selection_.right : selection_.left;
    SetSelection(width < 2 ? PixelSpan{base - 1, base} : PixelSpan{base, base + width});
}

StepBounds SAudioTrack::Bounds() const {
    return {AudioEnd(), session_ && session_->hasFile() ? session_->info().sampleRate : 0};
}

void SAudioTrack::ShowStepped(const SteppedSelection& stepped) {
    ShowSelection(stepped.times);
    moving_ = stepped.moving;
}

void SAudioTrack::StepSelection(int direction, StepSize size, bool extend) {
    const StepBounds bounds = Bounds();
    if (!std::isfinite(bounds.endSeconds)) return;  // no audio
    // One pixel's time, but never less than a frame: at the finest zoom a press moves a sample.
    double step = 1.0;
    if (size == StepSize::Pixel) step = std::max(Scale().SecondsOf(1), bounds.rate > 0 ? 1.0 / bounds.rate : 0.0);
    const double delta = direction < 0 ? -step : step;
    const SteppedSelection current{GetSelectionTimes(), moving_};
    const SteppedSelection next = extend ? ExtendBy(current, delta, bounds) : MoveCursor(current, delta, bounds);
    ShowStepped(next);
    if (view_) view_->RevealTime(next.moving == MovingEdge::Start ? next.times.start : next.times.end);
}

void SAudioTrack::ShowPlayTime(double seconds) {
    playTime_ = seconds;
    playLineX_ = Scale().XOf(seconds);
    update();
}

bool SAudioTrack::ClampToLength(double seconds) {
    const double end = std::max(seconds, 0.0);
    if (times_.end > end || times_.start > end) {
        const bool cursor = selection_.isCursor() || times_.start >= end;
        ShowSelection(cursor ? Selection{end, end} : Selection{times_.start, end});
    }
    if (playTime_ <= end) return false;
    ShowPlayTime(end);
    return true;
}

// --- mouse ----------------------------------------------------------------------------------

void SAudioTrack::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    dragging_ = true;
    const double x = event->position().x();
    if ((event->modifiers() & Qt::ShiftModifier) && std::isfinite(AudioEnd())) {
        // Shift+click extends the selection to the click; dragging on moves that edge.
        const double at = Scale().SecondsAt(std::floor(x + 0.5));
        const SteppedSelection extended = ExtendTo({GetSelectionTimes(), moving_}, at, Bounds());
        extendFixed_ = extended.moving == MovingEdge::Start ? extended.times.end : extended.times.start;
        ShowStepped(extended);
        return;
    }
    extendFixed_.reset();
    anchor_ = PixelSpan{static_cast<int>(std::floor(x - 0.5)), static_cast<int>(std::floor(x + 0.5))};
    SetSelection(anchor_);
}

void SAudioTrack::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (!dragging_) return;
    const double x = event->position().x();
    // Past the visible right edge the view moves one line right; left of the visible area,
    // one line left. The pointer stays where it is on screen, so its track position moves
    // with the scroll.
    double mouseX = x;
    if (view_) {
        const int scrollBefore = view_->ScrollX();
        const double viewportX = x + view_->ViewportX(0);
        if (viewportX >= view_->VisibleWidth()) view_->ScrollLines(1);
        if (viewportX < 0) view_->ScrollLines(-1);
        mouseX = x + (view_->ScrollX() - scrollBefore);
    }

    if (extendFixed_) {
        ShowStepped(ExtendTo({{*extendFixed_, *extendFixed_}, moving_}, Scale().SecondsAt(std::floor(mouseX + 0.5)), Bounds()));
        return;
    }
    moving_ = mouseX < anchor_.left ? MovingEdge::Start : MovingEdge::End;
    PixelSpan selection = anchor_;
    if (mouseX > anchor_.left) {
        selection = PixelSpan{anchor_.left, static_cast<int>(std::floor(mouseX + 0.5))};
    } else if (mouseX < anchor_.left) {
        selection = PixelSpan{static_cast<int>(std::floor(mouseX - 0.5)), anchor_.right};
    }
    SetSelection(selection);
}

void SAudioTrack::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    dragging_ = false;
    extendFixed_.reset();
    emit SelectionChosen();
}

// --- paint ----------------------------------------------------------------------------------

std::pair<int, int> SAudioTrack::VisibleColumns() const {
    if (!view_ || !view_->scroll()) return {0, width() - 1};
    const int left = -view_->ViewportX(0);
    return {left, left + view_->VisibleWidth() - 1};
}

void SAudioTrack::PaintWave(QPainter& painter, const QRect& area) {
    if (!session_) return;
    const int index = session_->historyIndex();
    const VersionFile file = FileOf(index);
    const WaveformLayout layout{height(), file.channels, session_->info().sampleRate, file.frames, Scale()};
    // What the view shows is read for, not just the part being painted, so that a paint
    // of a few columns asks for no read of its own.
    auto [left, right] = VisibleColumns();
    left = std::min(left, area.left());
    right = std::max(right, area.right());
    PaintWaveform(painter, area, layout, pictures_.SpanFor(index, file, layout, left, right));
}

void SAudioTrack::DrawMarkLine(QPainter& painter, int x, const QColor& color) const {
    // One logical pixel wide at any scale, covering column x: a pen of width 0 would be one
    // device pixel, half a column at 200 %.
    painter.setPen(QPen(color, 1, Qt::DashLine, Qt::FlatCap));
    painter.drawLine(QPointF(x + 0.5, 0), QPointF(x + 0.5, height()));
}

void SAudioTrack::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect area = event->rect();
    painter.fillRect(area, background());
    const bool rebuilt = RebuildCurrentPictureIfStale(true) || rebuiltSincePaint_;
    rebuiltSincePaint_ = false;
    if (!CurrentPicture()) return;
    if (!awaitingZoom_) PaintWave(painter, area);

    if (selection_.isCursor()) {
        DrawMarkLine(painter, std::max(selection_.left, 0), kCursorColor);
    } else {
        painter.fillRect(QRect(selection_.left, 0, selection_.width(), height()).intersected(area), kSelectionColor);
    }
    if (playLineX_ >= 0) DrawMarkLine(painter, playLineX_, rebuilt ? kRebuiltPlayLineColor : kPlayLineColor);
}

}  // namespace vt::ui
