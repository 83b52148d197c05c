#pragma once
// What the main window needs of the waveform panel (track, ruler, scroll view and the four
// time texts): the selection, the play line, zoom and the view width. The panel also keeps
// one picture per version, so it listens to the session's history.

#include <QRect>

#include "engine/VersionListener.h"

class QWidget;

namespace vt::ui {

struct SelectionTimes {
    double start = 0.0;  // seconds; equal to end for a cursor
    double end = 0.0;
};

class ITrackPanel : public IVersionPictureListener {
public:
    // Finds "audiotrack", "timeruler", "scroll", "position", "start_time", "end_time" and
    // "sele_time" under the main window's root.
    virtual void Bind(QWidget* windowRoot) = 0;

    virtual SelectionTimes GetSelectionTimes() const = 0;
    // Keeps the selection's left edge and makes it `pixels` wide (1 for a cursor).
    virtual void SetSelectionWidth(int pixels) = 0;
    // Selects `pixels` from time 0.
    virtual void SelectFromStart(int pixels) = 0;
    // The play line at `pixels` from time 0 of the visible content.
    virtual void SetPlayLine(int pixels) = 0;

    virtual void ZoomIn() = 0;
    virtual void ZoomOut() = 0;
    virtual void PickInitialZoom(double seconds) = 0;
    virtual int SecondsPerUnit() const = 0;
    virtual int PixelsPerUnit() const = 0;
    virtual void SetViewWidth(int width) = 0;
    // Draws version 0 after an import; ends by sending the window a progress of 100.
    virtual void BuildInitialPicture() = 0;

    // The track's rectangle in the coordinates of `windowRoot`.
    virtual QRect TrackRect() const = 0;
    virtual int ScrollOriginX() const = 0;
    // One page to the right (playback follows the play line).
    virtual void ScrollPageRight() = 0;
    // Repaints the scroll view (after history moves and edits).
    virtual void Refresh() = 0;
};

}  // namespace vt::ui
