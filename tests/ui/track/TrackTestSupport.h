#pragma once
// Shared by the track, ruler and dialog tests: the application object, a session whose
// version 0 is made from a function of time, and pixel checks on grabbed images.

#include <QColor>
#include <QImage>
#include <cstdint>
#include <functional>

#include "base/ScopedTempFolder.h"
#include "engine/AudioManage.h"
#include "ui/track/AudioTrack.h"

namespace vt::test {

// Sample value of channel `channel` at frame `frame`.
using SampleFunction = std::function<std::int16_t(std::int64_t frame, int channel)>;

// Writes `frames` frames through the version writer (so the version gets its summary) to
// `path`; false on failure.
bool WriteVersion(const std::filesystem::path& path, int channels, std::int64_t frames, const SampleFunction& sample);

// A session in its own folder with version 0 made from `sample`, adopted as imported.
class TestSession {
public:
    TestSession(int rate, int channels, std::int64_t frames, const SampleFunction& sample);
    AudioManage& session() { return session_; }
    // Writes the next version and commits it (the picture listener hears of it).
    bool Commit(std::int64_t frames, const SampleFunction& sample);

private:
    ScopedTempFolder folder_{"vt-track"};
    AudioManage session_{folder_.path()};
};

// Columns of `row` whose pixel is exactly `color`, as runs [start, end).
std::vector<std::pair<int, int>> ColorRuns(const QImage& image, int row, const QColor& color);

// Lets the track's queued reads arrive until none is pending (at most 10 s).
void WaitForWaveform(const ui::SAudioTrack& track);

inline bool SameRgb(QRgb pixel, const QColor& color) {
    return qRed(pixel) == color.red() && qGreen(pixel) == color.green() && qBlue(pixel) == color.blue();
}

}  // namespace vt::test
