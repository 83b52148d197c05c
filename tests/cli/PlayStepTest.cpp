// The `play` step of vellumtone-cli against ALSA's file plugin as the default device, and
// against devices that fail.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "base/ScopedTempFolder.h"
#include "tests/support/FileAudioDevice.h"
#include "tests/support/TestSupport.h"

namespace vt {
namespace {

class PlayStep : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.valid());
        ASSERT_TRUE(test::WriteFileDeviceConfig(folder_.path(), capture_));
    }
    // Makes a WAV file of the test pattern at `rate`.
    std::filesystem::path MakeInput(int rate, std::int64_t frames) {
        const auto raw = folder_.path() / "pattern.raw";
        const auto wav = folder_.path() / "in.wav";
        EXPECT_TRUE(test::WritePcm(raw, test::Pattern(0, frames * 2)));
        EXPECT_TRUE(test::Ffmpeg("-f s16le -ar " + std::to_string(rate) + " -ac 2 -i " +
                                 test::ShellQuote(raw.string()) + " " + test::ShellQuote(wav.string())));
        return wav;
    }
    int RunPlay(const std::filesystem::path& input, std::string* output, const std::string& environment = "") {
        const std::string cli = (test::BinFolder() / "vellumtone-cli").string();
        return test::RunCommand("HOME=" + test::ShellQuote(folder_.path().string()) + " JACK_NO_START_SERVER=1 " +
                                    environment + " " + test::ShellQuote(cli) + " " + test::ShellQuote(input.string()) +
                                    " play 2>&1",
                                output);
    }

    ScopedTempFolder folder_{"vt-cli-play"};
    std::filesystem::path capture_ = folder_.path() / "capture.wav";
};

TEST_F(PlayStep, PlaysFromTheCursorToTheEndAndReturns) {
    const auto input = MakeInput(44100, 88200);
    std::string output;
    ASSERT_EQ(RunPlay(input, &output), 0) << output;
    const test::DeviceCapture captured = test::ReadDeviceCapture(capture_);
    EXPECT_EQ(captured.rate, 44100);
    EXPECT_EQ(captured.channels, 2);
    EXPECT_EQ(test::WithoutOuterSilence(captured.samples), test::Pattern(0, 88200 * 2));
}

// PortAudio starts beside the import; an import that fails at once ends the run while it is
// still starting, which must neither hang nor crash.
TEST_F(PlayStep, AnImportThatFailsWhilePortAudioStartsEndsTheRunCleanly) {
    const auto input = folder_.path() / "damaged.wav";
    std::ofstream(input) << "RIFF not really a wave file";
    std::string output;
    EXPECT_EQ(RunPlay(input, &output, "timeout 60"), 1) << output;
    EXPECT_EQ(output.rfind("vellumtone-cli: ", 0), 0u) << output;
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
}

struct FailureCase {
    const char* name;
    const char* asoundrc;  // null: the file device
    int rate;
    bool keepLog;          // VELLUMTONE_AUDIO_LOG names a file
    const char* line;      // how the error line starts
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class PlayStepFailure : public PlayStep, public ::testing::WithParamInterface<FailureCase> {};

// ALSA and JACK print dozens of lines about every device they probe; the user sees one line.
TEST_P(PlayStepFailure, FailsTheRunWithOneClearLine) {
    const FailureCase& c = GetParam();
    if (c.asoundrc) std::ofstream(folder_.path() / ".asoundrc") << c.asoundrc;
    const auto log = folder_.path() / "audio.log";
    const auto input = MakeInput(c.rate, 4000);
    std::string output;
    EXPECT_EQ(RunPlay(input, &output, c.keepLog ? "VELLUMTONE_AUDIO_LOG=" + test::ShellQuote(log.string()) : ""), 1);
    EXPECT_EQ(output.rfind(c.line, 0), 0u) << output;
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    if (c.keepLog) {
        EXPECT_NE(output.find("(details in " + log.string() + ")"), std::string::npos) << output;
        EXPECT_NE(test::ReadText(log).find("ALSA: "), std::string::npos);
    } else {
        EXPECT_NE(output.find("(set VELLUMTONE_AUDIO_LOG=FILE for the sound libraries' messages)"), std::string::npos);
    }
}

// The machines the tests run on have no sound card: a default device that does not exist
// leaves none.
constexpr const char* kMissingDevice = "pcm.!default { type hw card 9 }\nctl.!default { type hw card 9 }\n";

INSTANTIATE_TEST_SUITE_P(
    Devices, PlayStepFailure,
    ::testing::Values(FailureCase{"RefusesTheRate", nullptr, 768'000, false,
                                  "vellumtone-cli: play: the audio device refuses 2 channels at 768000 Hz"},
                      FailureCase{"Missing", kMissingDevice, 44100, false, "vellumtone-cli: play: no audio output device"},
                      FailureCase{"MissingWithItsLogKept", kMissingDevice, 44100, true,
                                  "vellumtone-cli: play: no audio output device"}),
    [](const auto& testParam) { return std::string(testParam.param.name); });

}  // namespace
}  // namespace vt
