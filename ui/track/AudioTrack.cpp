#include "ui/track/AudioTrack.h"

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

namespace vt::ui {

SAudioTrack::SAudioTrack(QWidget* parent)
    : AttributeWidget(parent, QColor(0xee, 0xee, 0xee)), pictures_(this, [this] { update(); }) {
    setObjectName(QStringLiteral("audiotrack"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    SetModel(nullptr);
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

void SAudioTrack::SetModel(TrackViewModel* model) {
    if (model_) QObject::disconnect(model_, nullptr, this, nullptr);
    model_ = model ? model : &ownModel_;
    connect(model_, &TrackViewModel::selectionChanged, this, &SAudioTrack::OnSelectionChanged);
    connect(model_, &TrackViewModel::scaleChanged, this, &SAudioTrack::OnScaleChanged);
    connect(model_, &TrackViewModel::originMoved, this, &SAudioTrack::OnOriginMoved);
    connect(model_, &TrackViewModel::playSecondsChanged, this, &SAudioTrack::OnPlaySecondsChanged);
    connect(model_, &TrackViewModel::windowStateChanged, this, [this] { update(); });
    connect(model_, &TrackViewModel::sessionChanged, this, &SAudioTrack::OnSessionChanged);
    if (model_->session() != session_ || !relay_) OnSessionChanged();
    OnScaleChanged();
}

void SAudioTrack::OnSessionChanged() {
    AudioManage* session = model_->session();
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


// --- pictures -------------------------------------------------------------------------------

VersionFile SAudioTrack::FileOf(int index) const {
    if (!session_ || session_->info().channels <= 0) return {};
    return VersionFile{session_->GetVersionPath(index), session_->info().channels, session_->GetVersionFrames(index)};
}

void SAudioTrack::BuildPicture(int index) {
    Picture* picture = pictures_.At(index);
    if (!picture) return;
    const TrackScale scale = Scale();
    picture->windowState = model_->windowState();
    picture->scale = scale;
    const double duration = VersionDuration(index);
    if (duration > 0) {
        const auto units = static_cast<std::int64_t>(std::ceil(duration / scale.secondsPerUnit));
        picture->width = static_cast<int>(std::min<std::int64_t>(scale.UnitX(units) + TrackViewModel::kPictureMargin, INT32_MAX));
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
    if (!picture || picture->scale.pixelsPerUnit <= 0) return;
    // The content is never narrower than the panel's standard width, and shrinks back with
    // the picture so that no empty stretch stays scrollable after zooming out.
    emit contentWidthWanted(
        std::max(TrackViewModel::kMinViewWidth, std::min(picture->width, TrackViewModel::kWidestWindow)));
}

void SAudioTrack::RestorePictures() {
    // A new history starts with a cursor at its start and no play line.
    awaitingZoom_ = false;
    ResetSelection();
    model_->SetPlaySeconds(-1);
    // The shown version's picture is built here, at the zoom just picked; the others when
    // shown. A first picture is no rebuild: the play line keeps its colour.
    RebuildCurrentPictureIfStale(false);
    rebuiltSincePaint_ = false;
    update();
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
    if (picture->windowState == model_->windowState() && picture->scale == Scale()) return false;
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
    anchor_ = PixelSpan{-1, 0};
    SelectBand(anchor_, MovingEdge::End);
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

void SAudioTrack::OnScaleChanged() {
    // The selection's times are what edits and playback use; its band follows them to the
    // new scale instead of staying on pixels that now mean other times.
    const Selection times = model_->selection();
    selection_ = BandOf(times, !(times.end > times.start));
    OnPlaySecondsChanged();
}

void SAudioTrack::OnPlaySecondsChanged() {
    const double seconds = model_->playSeconds();
    playLineX_ = seconds >= 0 ? Scale().XOf(seconds) : -1;
    update();
}

void SAudioTrack::OnSelectionChanged() {
    const Selection times = model_->selection();
    const bool cursor = !(times.end > times.start);
    if (!drawingBand_) selection_ = BandOf(times, cursor);
    // Assistive technology reads the cursor or selection from the track itself, to the
    // millisecond: the shown hundredths would hide what was typed.
    const SelectionTexts texts = model_->exactTexts();
    ReportSelection(this, cursor, texts.start, texts.end, texts.length);
    update();
}

void SAudioTrack::OnOriginMoved(std::int64_t delta) {
    // A jump across hours of content at a close zoom moves the window by billions of pixels;
    // the anchor saturates as XOf does.
    const auto moved = [delta](int x) {
        return static_cast<int>(std::clamp<std::int64_t>(x - delta, -TrackScale::kFarthestX, TrackScale::kFarthestX));
    };
    anchor_ = PixelSpan{moved(anchor_.left), moved(anchor_.right)};
}

void SAudioTrack::SelectBand(PixelSpan selection, MovingEdge moving) {
    const TrackScale scale = Scale();
    const int contentWidth = std::max(width(), 0);
    const int left = std::clamp(selection.left, 0, contentWidth);
    const int right = std::clamp(selection.right, 0, contentWidth);
    // The edge where the audio ends, and every edge past it, stands for the end itself.
    const double audioEnd = AudioEnd();
    const int endX = AudioEndX();
    const auto timeAt = [&](int x) { return x < endX ? scale.SecondsAt(x) : audioEnd; };
    const auto textAt = [&](int x) { return x < endX ? PixelTimeText(scale.originX + x, scale) : FormatSeconds(audioEnd); };

    Selection times;
    SelectionTexts texts{{}, {}, QString::fromUtf8("00:00.00")};
    if (selection.isCursor()) {
        // A cursor stands at its right edge's time, and its texts say so.
        times = {timeAt(right), timeAt(right)};
        texts.start = texts.end = textAt(right);
    } else {
        times = {timeAt(left), timeAt(right)};
        texts.start = textAt(left);
        if (right - left <= 1) {
            texts.end = texts.start;
        } else {
            texts.end = textAt(right);
            texts.length = right < endX ? PixelTimeText(right - left, scale) : FormatSeconds(times.end - times.start);
        }
    }
    // The band stays as the mouse drew it; the model's times are what edits and playback use.
    selection_ = selection;
    drawingBand_ = true;
    model_->SetSelection(times, texts, moving);
    drawingBand_ = false;
    update();
}

PixelSpan SAudioTrack::WithinAudio(PixelSpan span) const {
    if (!std::isfinite(AudioEnd())) return span;
    const int endX = AudioEndX();
    span.right = std::min(span.right, endX);
    span.left = std::min(span.left, endX - 1);
    return span;
}

void SAudioTrack::SetSelection(PixelSpan selection, MovingEdge moving) {
    // There is nothing to select past the audio's end: the band stops there.
    SelectBand(WithinAudio(selection), moving);
}

void SAudioTrack::SetSelectionWidth(int width) {
    // An edit at a cursor happened at the cursor's time, one over a selection at its start.
    const int base = selection_.isCursor() ? selection_.right : selection_.left;
    SetSelection(width < 2 ? PixelSpan{base - 1, base} : PixelSpan{base, base + width}, model_->movingEdge());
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
        const SteppedSelection extended = ExtendTo({model_->selection(), model_->movingEdge()}, at, model_->Bounds());
        extendFixed_ = extended.moving == MovingEdge::Start ? extended.times.end : extended.times.start;
        model_->ShowSelection(extended.times, extended.moving);
        return;
    }
    extendFixed_.reset();
    anchor_ = PixelSpan{static_cast<int>(std::floor(x - 0.5)), static_cast<int>(std::floor(x + 0.5))};
    SetSelection(anchor_, model_->movingEdge());
}

void SAudioTrack::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (!dragging_) return;
    const double x = event->position().x();
    // Past the visible right edge the view moves one line right; left of the visible area,
    // one line left. The pointer stays where it is on screen, so its track position moves
    // with the scroll.
    const double mouseX = x + (dragScroll_ ? dragScroll_(x) : 0);

    if (extendFixed_) {
        const SteppedSelection extended = ExtendTo({{*extendFixed_, *extendFixed_}, model_->movingEdge()},
                                                   Scale().SecondsAt(std::floor(mouseX + 0.5)), model_->Bounds());
        model_->ShowSelection(extended.times, extended.moving);
        return;
    }
    const MovingEdge moving = mouseX < anchor_.left ? MovingEdge::Start : MovingEdge::End;
    PixelSpan selection = anchor_;
    if (mouseX > anchor_.left) {
        selection = PixelSpan{anchor_.left, static_cast<int>(std::floor(mouseX + 0.5))};
    } else if (mouseX < anchor_.left) {
        selection = PixelSpan{static_cast<int>(std::floor(mouseX - 0.5)), anchor_.right};
    }
    SetSelection(selection, moving);
}

void SAudioTrack::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    dragging_ = false;
    extendFixed_.reset();
    emit model_->selectionChosen();
}

// --- paint ----------------------------------------------------------------------------------

std::pair<int, int> SAudioTrack::VisibleColumns() const {
    if (!visibleColumns_) return {0, width() - 1};
    return visibleColumns_();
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
    // Around the part in view: the track is far wider than the scroll area showing it.
    if (hasFocus()) {
        painter.setPen(QPen(focusFrameColor_, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(visibleRegion().boundingRect()).adjusted(1, 1, -1, -1));
    }
}

}  // namespace vt::ui
