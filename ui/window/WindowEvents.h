#pragma once
// The messages the playback posts to the main window. Each is a QEvent whose type number is
// the message's number. Jobs reach the window through the session controller instead.

#include <QEvent>

#include <cstdint>

namespace vt::ui {

inline constexpr int UM_PLAY_POSITION = 1025;
inline constexpr int UM_PLAY_FINISHED = 1026;

constexpr QEvent::Type EventType(int message) { return static_cast<QEvent::Type>(message); }

// The offset (in 16-bit units of the interleaved stream) of the sample heard now.
class PlayPositionEvent : public QEvent {
public:
    explicit PlayPositionEvent(std::int64_t offset) : QEvent(EventType(UM_PLAY_POSITION)), heardOffset(offset) {}
    const std::int64_t heardOffset;
};

class PlayFinishedEvent : public QEvent {
public:
    PlayFinishedEvent() : QEvent(EventType(UM_PLAY_FINISHED)) {}
};

}  // namespace vt::ui
