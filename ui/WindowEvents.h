#pragma once
// The messages that workers, dialogs and the waveform track send the main window: Qt events
// whose types are the message numbers, carrying the two message values.

#include <QEvent>
#include <cstdint>

namespace vt {

inline constexpr QEvent::Type UM_PROGRESS = static_cast<QEvent::Type>(1024);
inline constexpr QEvent::Type UM_PLAY_POSITION = static_cast<QEvent::Type>(1025);
inline constexpr QEvent::Type UM_PLAY_FINISHED = static_cast<QEvent::Type>(1026);
inline constexpr QEvent::Type UM_IMPORT_DONE = static_cast<QEvent::Type>(1029);
inline constexpr QEvent::Type UM_INSERT_START = static_cast<QEvent::Type>(1030);
inline constexpr QEvent::Type UM_INSERT_DONE = static_cast<QEvent::Type>(1031);

class WindowMessageEvent : public QEvent {
public:
    explicit WindowMessageEvent(QEvent::Type type, std::int64_t wParam = 0, std::int64_t lParam = 0)
        : QEvent(type), wParam_(wParam), lParam_(lParam) {}
    std::int64_t wParam() const { return wParam_; }
    std::int64_t lParam() const { return lParam_; }

private:
    std::int64_t wParam_;
    std::int64_t lParam_;
};

}  // namespace vt
