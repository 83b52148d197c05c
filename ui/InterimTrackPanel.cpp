/*
 * Keeps selection, zoom and play position as plain numbers and writes them to widgets that Bind
 * looks up by name. Times and pixels are converted through the seconds per unit of the current
 * zoom step and a fixed pixel width per unit. An import resets the zoom range, and the session
 * reports version pictures through the listener that Bind registers.
 */
#include "ui/InterimTrackPanel.h"

#include <QCoreApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

#include "engine/AudioManage.h"
#include "ui/TimeText.h"
#include "ui/WindowEvents.h"

namespace vt::ui {

namespace {
// Seconds per unit for each zoom step; a smaller index shows more detail.
constexpr int kZoomTable[] = {1, 5, 15, 30, 60, 300, 900, 1800, 3600};
constexpr int kMinViewWidth = 1600;
}  // namespace

// The session holds a plain pointer to this panel, so it is cleared here. A bound session must
// therefore outlive the panel.
InterimTrackPanel::~InterimTrackPanel() {
    if (session_) session_->SetPictureListener(nullptr);
}

void InterimTrackPanel::Bind(QWidget* window, AudioManage& session) {
    window_ = window;
    session_ = &session;
    session.SetPictureListener(this);
    // A name that isn't found leaves its pointer null, and a widget destroyed later nulls it too,
    // which is why each use checks first.
    track_ = window->findChild<QWidget*>(QStringLiteral("audiotrack"));
    ruler_ = window->findChild<QWidget*>(QStringLiteral("timeruler"));
    scroll_ = window->findChild<QScrollArea*>(QStringLiteral("scroll"));
    startText_ = window->findChild<QLabel*>(QStringLiteral("start_time"));
    endText_ = window->findChild<QLabel*>(QStringLiteral("end_time"));
    lengthText_ = window->findChild<QLabel*>(QStringLiteral("sele_time"));
}

void InterimTrackPanel::ShowSelection(SelectionTimes selection) {
    selection_ = selection;
    UpdateSelectionTexts();
}

void InterimTrackPanel::SelectFromStart(int pixels) {
    // At 5 seconds per unit, 92 pixels are half of a 184-pixel unit and select 0 to 2.5 s.
    selection_ = {0.0, static_cast<double>(pixels) / PixelsPerUnit() * SecondsPerUnit()};
    UpdateSelectionTexts();
}

void InterimTrackPanel::UpdateSelectionTexts() {
    if (startText_) startText_->setText(FormatTime(selection_.start));
    if (endText_) endText_->setText(FormatTime(selection_.end));
    if (lengthText_) lengthText_->setText(FormatTime(selection_.end - selection_.start));
}

void InterimTrackPanel::FollowPlayTime(double seconds) {
    const int spu = SecondsPerUnit();
    const int ppu = PixelsPerUnit();
    const int scrollX = scroll_ ? scroll_->horizontalScrollBar()->value() : 0;
    const int visible = scroll_ ? scroll_->viewport()->width() : 0;
    // Turns a page once the time reaches the right edge of the view: 800 visible pixels scrolled
    // by 120 end at 920, which is 25 s at 5 seconds per unit.
    if (scroll_ && seconds >= static_cast<double>(visible + scrollX) / ppu * spu) {
        scroll_->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    }
    const double units = std::floor(seconds / spu);
    // The scroll value is read again because the page step above may have changed it. Unscrolled,
    // 7 s at 5 seconds per unit is one whole unit plus 2/5 of the next: 184 + 73.6, cut to 257.
    playLine_ = static_cast<int>(units * ppu + ppu * (seconds - spu * units) / spu -
                                 (scroll_ ? scroll_->horizontalScrollBar()->value() : 0));
}

void InterimTrackPanel::ZoomIn() {
    if (zoomIndex_ > 0) --zoomIndex_;
    Refresh();
}

void InterimTrackPanel::ZoomOut() {
    // The limit is the step chosen at import, so zooming out stops at the scale the audio was
    // first shown in.
    if (zoomIndex_ < largestZoomIndex_) ++zoomIndex_;
    Refresh();
}

int InterimTrackPanel::SecondsPerUnit() const { return kZoomTable[zoomIndex_]; }

void InterimTrackPanel::SetViewWidth(int width) {
    if (scroll_ && scroll_->widget()) scroll_->widget()->setFixedWidth(width);
    if (track_) track_->setFixedWidth(width);
    if (ruler_) ruler_->setFixedWidth(width);
}

void InterimTrackPanel::OnImportCompleted(double durationSeconds) {
    // Rounding up counts a started second as whole: 4.2 s becomes 5, which no longer fits the
    // first step and takes the second.
    const auto seconds = static_cast<long long>(std::ceil(std::max(durationSeconds, 0.0)));
    const long long longest[] = {4, 14, 29, 59, 299, 899, 1799, 3599};
    int index = 8;
    for (int i = 0; i < 8; ++i) {
        if (seconds <= longest[i]) {
            index = i;
            break;
        }
    }
    zoomIndex_ = largestZoomIndex_ = index;
    // Integer division drops a partial last unit. With the step chosen above, the width passes the
    // minimum only from nine hours on: 32400 s make 9 units, or 1656 pixels.
    const long long width = seconds / SecondsPerUnit() * PixelsPerUnit();
    if (width > kMinViewWidth) SetViewWidth(static_cast<int>(width));
    pictures_ = 1;
    if (window_) {
        ProgressEvent done(100);
        // sendEvent delivers before it returns, so the event can live on the stack and the window
        // has handled it when the import call ends.
        QCoreApplication::sendEvent(window_, &done);
    }
}

QRect InterimTrackPanel::TrackRect() const {
    if (!track_ || !window_) return {};
    // The rectangle is in the window's coordinates, not those of the track's parent.
    return QRect(track_->mapTo(window_.data(), QPoint(0, 0)), track_->size());
}

void InterimTrackPanel::Refresh() {
    if (scroll_) scroll_->viewport()->update();
}

void InterimTrackPanel::AppendVersionPicture(int) { ++pictures_; }

void InterimTrackPanel::RemovePictureAfterCurrent() {
    // The count stops at zero, even if a removal arrives after the pictures were cleared.
    if (pictures_ > 0) --pictures_;
}

}  // namespace vt::ui
