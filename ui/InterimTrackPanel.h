#pragma once
// Stands in for the waveform panel until the track control is in the layout: keeps the
// selection in seconds, the zoom state and the view width over the plain placeholder widgets
// "audiotrack" and "timeruler", writes the selection texts and counts version pictures.

#include <QPointer>

#include "engine/VersionListener.h"
#include "ui/TrackPanel.h"

class QLabel;
class QScrollArea;

namespace vt::ui {

class InterimTrackPanel : public ITrackPanel, public IVersionPictureListener {
public:
    ~InterimTrackPanel() override;

    void Bind(QWidget* window, AudioManage& session) override;
    SelectionTimes GetSelectionTimes() const override { return selection_; }
    void ShowSelection(SelectionTimes selection) override;
    void SelectFromStart(int pixels) override;
    void FollowPlayTime(double seconds) override;
    void ZoomIn() override;
    void ZoomOut() override;
    int SecondsPerUnit() const override;
    int PixelsPerUnit() const override { return 184; }
    void SetViewWidth(int width) override;
    void SetWindowState(bool) override {}
    void OnImportCompleted(double durationSeconds) override;
    QRect TrackRect() const override;
    void Refresh() override;

    void AppendVersionPicture(int historyIndex) override;
    void RemovePictureAfterCurrent() override;
    void ClearPictures() override { pictures_ = 0; }

    int zoomIndex() const { return zoomIndex_; }
    int pictures() const { return pictures_; }
    int playLine() const { return playLine_; }

private:
    void UpdateSelectionTexts();

    QPointer<QWidget> window_;
    AudioManage* session_ = nullptr;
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
    int pictures_ = 0;
};

}  // namespace vt::ui
