#pragma once
// Stands in for the waveform panel until the track control is in the layout: keeps the
// selection in seconds, the zoom state and the view width over the plain placeholder
// widgets "audiotrack" and "timeruler", and writes the selection texts.

#include <QPointer>

#include "ui/TrackPanel.h"

class QLabel;
class QScrollArea;

namespace vt::ui {

class InterimTrackPanel : public ITrackPanel {
public:
    void Bind(QWidget* windowRoot) override;

    SelectionTimes GetSelectionTimes() const override { return selection_; }
    void SetSelectionTimes(SelectionTimes selection);
    void SetSelectionWidth(int pixels) override;
    void SelectFromStart(int pixels) override;
    void SetPlayLine(int pixels) override { playLine_ = pixels; }
    int playLine() const { return playLine_; }

    void ZoomIn() override;
    void ZoomOut() override;
    void PickInitialZoom(double seconds) override;
    int SecondsPerUnit() const override;
    int PixelsPerUnit() const override { return 184; }
    int zoomIndex() const { return zoomIndex_; }
    void SetViewWidth(int width) override;
    int viewWidth() const { return viewWidth_; }
    void BuildInitialPicture() override;

    QRect TrackRect() const override;
    int ScrollOriginX() const override;
    void ScrollPageRight() override;
    void Refresh() override;

    void AppendVersionPicture(int historyIndex) override;
    void RemovePictureAfterCurrent() override;
    void ClearPictures() override { pictures_ = 0; }
    int pictures() const { return pictures_; }

private:
    void UpdateSelectionTexts();
    double PixelsToSeconds(int pixels) const;

    QPointer<QWidget> root_;
    QPointer<QWidget> track_;
    QPointer<QWidget> ruler_;
    QPointer<QScrollArea> scroll_;
    QPointer<QLabel> startText_;
    QPointer<QLabel> endText_;
    QPointer<QLabel> lengthText_;
    SelectionTimes selection_;
    int playLine_ = 0;
    int zoomIndex_ = 0;
    int largestZoomIndex_ = 0;
    int viewWidth_ = 1600;
    int pictures_ = 0;
};

}  // namespace vt::ui
