// The `play` step of vellumtone-cli against ALSA's file plugin as the default device.

#include <gtest/gtest.h>

#include "app/ScopedTempFolder.h"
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
    int RunPlay(const std::filesystem::path& input, std::string* output) {
        const std::string cli = (test::BinFolder() / "vellumtone-cli").string();
        return test::RunCommand("HOME=" + test::ShellQuote(folder_.path().string()) + " JACK_NO_START_SERVER=1 " +
                                    test::ShellQuote(cli) + " " + test::ShellQuote(input.string()) + " play 2>&1",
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

TEST_F(PlayStep, RefusedDeviceFailsTheRun) {
    const auto input = MakeInput(768'000, 4000);  // a working rate the file device does not take
    std::string output;
    EXPECT_EQ(RunPlay(input, &output), 1);
    EXPECT_NE(output.find("vellumtone-cli: play: the audio device refuses 2 channels at 768000 Hz"), std::string::npos)
        << output;
}

}  // namespace
}  // namespace vt
