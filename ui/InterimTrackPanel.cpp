#include "ui/InterimTrackPanel.h"

#include <QCoreApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

#include "ui/MainDlg.h"
#include "ui/TimeText.h"
#include "ui/WindowEvents.h"

namespace vt::ui {

namespace {
constexpr int kZoomTable[] = {1, 5, 15, 30, 60, 300, 900, 1800, 3600};
}

void InterimTrackPanel::Bind(QWidget* windowRoot) {
    root_ = windowRoot;
    track_ = windowRoot->findChild<QWidget*>(QStringLiteral("audiotrack"));
    ruler_ = windowRoot->findChild<QWidget*>(QStringLiteral("timeruler"));
    scroll_ = windowRoot->findChild<QScrollArea*>(QStringLiteral("scroll"));
    startText_ = windowRoot->findChild<QLabel*>(QStringLiteral("start_time"));
    endText_ = windowRoot->findChild<QLabel*>(QStringLiteral("end_time"));
    lengthText_ = windowRoot->findChild<QLabel*>(QStringLiteral("sele_time"));
}

double InterimTrackPanel::PixelsToSeconds(int pixels) const {
    return static_cast<double>(pixels) / PixelsPerUnit() * SecondsPerUnit();
}

void InterimTrackPanel::SetSelectionTimes(SelectionTimes selection) {
    selection_ = selection;
    UpdateSelectionTexts();
}

void InterimTrackPanel::SetSelectionWidth(int pixels) {
    selection_.end = pixels <= 1 ? selection_.start : selection_.start + PixelsToSeconds(pixels);
    UpdateSelectionTexts();
}

void InterimTrackPanel::SelectFromStart(int pixels) {
    selection_.start = 0.0;
    selection_.end = PixelsToSeconds(pixels);
    UpdateSelectionTexts();
}

void InterimTrackPanel::UpdateSelectionTexts() {
    if (startText_) startText_->setText(FormatTime(selection_.start));
    if (endText_) endText_->setText(FormatTime(selection_.end));
    if (lengthText_) lengthText_->setText(FormatTime(selection_.end - selection_.start));
}

void InterimTrackPanel::ZoomIn() {
    if (zoomIndex_ > 0) --zoomIndex_;
    Refresh();
}

void InterimTrackPanel::ZoomOut() {
    if (zoomIndex_ < largestZoomIndex_) ++zoomIndex_;
    Refresh();
}

void InterimTrackPanel::PickInitialZoom(double seconds) {
    const auto c = static_cast<long long>(std::ceil(seconds));
    const long long limits[] = {4, 14, 29, 59, 299, 899, 1799, 3599};
    int index = 8;
    for (int i = 0; i < 8; ++i) {
        if (c <= limits[i]) {
            index = i;
            break;
        }
    }
    zoomIndex_ = largestZoomIndex_ = index;
}

int InterimTrackPanel::SecondsPerUnit() const { return kZoomTable[zoomIndex_]; }

void InterimTrackPanel::SetViewWidth(int width) {
    viewWidth_ = width;
    if (track_) track_->setFixedWidth(width);
    if (ruler_) ruler_->setFixedWidth(width);
    if (scroll_ && scroll_->widget()) scroll_->widget()->setFixedWidth(width + 100);
}

void InterimTrackPanel::BuildInitialPicture() {
    pictures_ = 1;
    if (g_pMainDlg) {
        ProgressEvent done(100);
        QCoreApplication::sendEvent(g_pMainDlg, &done);
    }
}

QRect InterimTrackPanel::TrackRect() const {
    if (!track_ || !root_) return {};
    return QRect(track_->mapTo(root_.data(), QPoint(0, 0)), track_->size());
}

int InterimTrackPanel::ScrollOriginX() const {
    return scroll_ ? scroll_->horizontalScrollBar()->value() : 0;
}

void InterimTrackPanel::ScrollPageRight() {
    if (scroll_) scroll_->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
}

void InterimTrackPanel::Refresh() {
    if (scroll_) scroll_->viewport()->update();
}

void InterimTrackPanel::AppendVersionPicture(int) { ++pictures_; }

void InterimTrackPanel::RemovePictureAfterCurrent() {
    if (pictures_ > 0) --pictures_;
}

}  // namespace vt::ui
