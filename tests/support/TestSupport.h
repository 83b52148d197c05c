#pragma once
// Helpers the tests share: a private folder per test, running the ffmpeg and sox tools to
// make fixture media, and reading raw PCM back.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/ScopedTempFolder.h"

namespace vt::test {

// Runs a shell command; returns its exit status and appends its stdout to `output` if given.
int RunCommand(const std::string& command, std::string* output = nullptr);

// Quotes a text for the shell.
std::string ShellQuote(const std::string& text);

// Runs ffmpeg quietly with the given arguments (after "ffmpeg -y -v error"); true on success.
bool Ffmpeg(const std::string& arguments);

// Makes a sine tone file with ffmpeg. `extraArgs` go before the output name (codec, format ...).
bool MakeTone(const std::filesystem::path& out, int rate, int channels, double seconds, double frequency = 440.0,
              const std::string& extraArgs = "");

// Decodes a file with the ffmpeg tool to raw s16le at its own rate and channel count.
std::vector<std::int16_t> FfmpegDecode(const std::filesystem::path& file);

// The rate and channel count ffmpeg reports for the first audio stream, or 0, 0.
struct StreamFacts {
    int rate = 0;
    int channels = 0;
    std::string codec;
    std::int64_t bitRate = 0;
    int audioStreams = 0;
    double seconds = 0;  // the first stream's duration
};
StreamFacts Probe(const std::filesystem::path& file);

std::vector<std::int16_t> ReadPcm(const std::filesystem::path& file);
bool WritePcm(const std::filesystem::path& file, const std::vector<std::int16_t>& samples);
// Writes a 16-bit PCM WAV whose header claims `rate` and `channels` (any values, as a crafted
// file would), holding `frames` frames of a loud square wave.
bool WriteWav(const std::filesystem::path& file, std::uint32_t rate, std::uint16_t channels, std::uint32_t frames);
std::string ReadText(const std::filesystem::path& file);
// Every file of a folder (hidden ones too) with its content, by name.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder);

// The folder holding the built executables (the test's own folder).
std::filesystem::path BinFolder();

}  // namespace vt::test
