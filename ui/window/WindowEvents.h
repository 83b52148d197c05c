#pragma once
// The messages the playback, the panel and dialogs post to the main window. Each is a QEvent
// whose type number is the message's number. Jobs reach the window through the session
// controller instead.

#include <QEvent>
#include <QString>

#include <cstdint>
#include <utility>

namespace vt::ui {

inline constexpr int UM_PROGRESS = 1024;
inline constexpr int UM_PLAY_POSITION = 1025;
inline constexpr int UM_PLAY_FINISHED = 1026;
inline constexpr int UM_INSERT_START = 1030;

constexpr QEvent::Type EventType(int message) { return static_cast<QEvent::Type>(message); }

// Percent of the running job, 0 to 100.
class ProgressEvent : public QEvent {
public:
    explicit ProgressEvent(int value) : QEvent(EventType(UM_PROGRESS)), percent(value) {}
    const int percent;
};

// The frame heard now.
class PlayPositionEvent : public QEvent {
public:
    explicit PlayPositionEvent(std::int64_t frame) : QEvent(EventType(UM_PLAY_POSITION)), heardFrame(frame) {}
    const std::int64_t heardFrame;
};

class PlayFinishedEvent : public QEvent {
public:
    PlayFinishedEvent() : QEvent(EventType(UM_PLAY_FINISHED)) {}
};

// The insert dialog chose `file`: the insertion starts once the dialog has closed.
class InsertStartEvent : public QEvent {
public:
    explicit InsertStartEvent(QString chosen) : QEvent(EventType(UM_INSERT_START)), file(std::move(chosen)) {}
    const QString file;
};

}  // namespace vt::ui
