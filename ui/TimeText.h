#pragma once
// Times shown as "mm:ss.hh" (minutes, seconds, hundredths; minutes may pass 99).

#include <QString>

namespace vt::ui {

inline QString FormatTime(double seconds) {
    if (seconds < 0) seconds = 0;
    const int minutes = static_cast<int>(seconds / 60);
    const int wholeSeconds = static_cast<int>(seconds - 60.0 * minutes);
    const int hundredths = static_cast<int>((seconds - wholeSeconds - 60.0 * minutes) * 100);
    return QString::asprintf("%02d:%02d.%02d", minutes, wholeSeconds, hundredths);
}

}  // namespace vt::ui
