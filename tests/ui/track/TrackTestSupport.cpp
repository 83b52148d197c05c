/*
 * Gives the Qt tests their application object and builds audio versions from a function of frame
 * and channel. WriteVersion and TestSession::Commit share one sample loop and differ in how the
 * writer is finished: the first commits it directly, the second hands it to the session.
 * WaitForWaveform and ColorRuns serve checks on what a track has drawn.
 */
#include "tests/ui/track/TrackTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <vector>

#include "engine/PcmFileWriter.h"
#include "tests/support/RawVersion.h"

namespace vt::test {

namespace {

// One application object for the whole run, on the offscreen platform unless told otherwise.
class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    // QApplication keeps a reference to argc and uses argv, so both are members declared before
    // app_ and outlast it.
    int argc_ = 1;
    char name_[12] = "track_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

// Registered during static initialization, before the tests run; googletest takes ownership and
// deletes the environment.
[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

}  // namespace

namespace {

void AppendSamples(PcmFileWriter& writer, int channels, std::int64_t frames, const SampleFunction& sample) {
    std::vector<std::int16_t> block;
    for (std::int64_t f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) block.push_back(sample(f, c));
        // Checked after a whole frame, so no frame is split between two appends: three channels
        // flush at 65538 samples.
        if (block.size() >= 65536) {
            writer.Append(block.data(), block.size());
            block.clear();
        }
    }
    writer.Append(block.data(), block.size());
}

}  // namespace

bool WriteVersion(const std::filesystem::path& path, int channels, std::int64_t frames, const SampleFunction& sample) {
    PcmFileWriter writer;
    if (!writer.Open(path, channels)) return false;
    AppendSamples(writer, channels, frames, sample);
    return static_cast<bool>(writer.Commit());
}

TestSession::TestSession(int rate, int channels, std::int64_t frames, const SampleFunction& sample) {
    EXPECT_TRUE(WriteVersion(session_.GetVersionPath(0), channels, frames, sample));
    AdoptRawVersion(session_, rate, channels, frames);
}

bool TestSession::Commit(std::int64_t frames, const SampleFunction& sample) {
    PcmFileWriter writer;
    const int channels = session_.info().channels;
    if (!writer.Open(session_.NextVersionPath(), channels)) return false;
    AppendSamples(writer, channels, frames, sample);
    return static_cast<bool>(session_.CommitVersion(writer));
}

// Returns on timeout too, without reporting it; waveformPending() still tells the caller.
void WaitForWaveform(const ui::SAudioTrack& track) {
    QElapsedTimer timer;
    timer.start();
    while (track.waveformPending() && timer.elapsed() < 10000) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    QApplication::processEvents();
}

std::vector<std::pair<int, int>> ColorRuns(const QImage& image, int row, const QColor& color) {
    std::vector<std::pair<int, int>> runs;
    int start = -1;
    // Goes one column past the image to close a run at the right edge: with width 5 and columns 3
    // and 4 matching, x = 5 yields (3, 5).
    for (int x = 0; x <= image.width(); ++x) {
        const bool in = x < image.width() && SameRgb(image.pixel(x, row), color);
        if (in && start < 0) start = x;
        if (!in && start >= 0) {
            runs.emplace_back(start, x);
            start = -1;
        }
    }
    return runs;
}

}  // namespace vt::test
