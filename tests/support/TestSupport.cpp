/*
 * Runs external tools through the shell, builds and reads fixture media, and looks at folders, for
 * tests to share. Ffmpeg, FfmpegDecode and Probe each assemble a command line, pass file names
 * through ShellQuote and hand it to RunCommand, which reports the exit status and collects stdout;
 * MakeTone goes through Ffmpeg. ReadPcm and Snapshot both build on ReadText. Samples are copied as
 * raw bytes, so the little-endian data matches std::int16_t only on a little-endian host.
 */
#include "tests/support/TestSupport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace vt::test {

// Only stdout reaches the pipe; a command that wants stderr captured as well must redirect it
// itself. Returns -1 if no pipe could be opened.
int RunCommand(const std::string& command, std::string* output) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    std::size_t n;
    // Drains the pipe even when `output` is null, so the command can write to its end without
    // blocking on a full pipe or being killed by a closed one.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        if (output) output->append(buffer, n);
    }
    const int status = ::pclose(pipe);
    // A shell ended by a signal is reported as shells do it: signal 9 gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        // A single-quoted string cannot hold a single quote, so close it, add an escaped one and
        // reopen: it's becomes 'it'\''s'.
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    return quoted + "'";
}

bool Ffmpeg(const std::string& arguments) {
    return RunCommand("ffmpeg -nostdin -y -v error " + arguments + " 2>&1") == 0;
}

bool MakeTone(const std::filesystem::path& out, int rate, int channels, double seconds, double frequency,
              const std::string& extraArgs) {
    std::ostringstream args;
    // `extraArgs` goes in unquoted so that it can carry several options; the caller quotes
    // whatever in it needs quoting.
    args << "-f lavfi -i \"sine=frequency=" << frequency << ":sample_rate=" << rate << ":duration=" << seconds
         << "\" -ac " << channels << " -ar " << rate << ' ' << extraArgs << ' ' << ShellQuote(out.string());
    return Ffmpeg(args.str());
}

std::vector<std::int16_t> FfmpegDecode(const std::filesystem::path& file) {
    std::string bytes;
    RunCommand("ffmpeg -nostdin -v quiet -i " + ShellQuote(file.string()) + " -vn -f s16le -", &bytes);
    // Halving rounds down, so an odd last byte is dropped: 5 bytes give 2 samples. The exit status
    // is not looked at, and a decode that yields nothing returns an empty vector.
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::copy_n(bytes.data(), samples.size() * 2, reinterpret_cast<char*>(samples.data()));
    return samples;
}

StreamFacts Probe(const std::filesystem::path& file) {
    StreamFacts facts;
    std::string text;
    RunCommand("ffprobe -v quiet -select_streams a -show_entries stream=sample_rate,channels,codec_name,bit_rate,duration "
               "-of default=nw=1 " + ShellQuote(file.string()), &text);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "sample_rate") {
            // Each stream prints one sample_rate line, so these lines count the streams. With
            // 44100 followed by 48000, rate stays 44100 and audioStreams ends at 2.
            ++facts.audioStreams;
            if (facts.audioStreams == 1) facts.rate = std::atoi(value.c_str());
        } else if (key == "channels" && facts.audioStreams <= 1) {
            facts.channels = std::atoi(value.c_str());
        } else if (key == "codec_name" && facts.codec.empty()) {
            facts.codec = value;
        } else if (key == "bit_rate" && facts.bitRate == 0) {
            facts.bitRate = std::atoll(value.c_str());
        } else if (key == "duration" && facts.seconds == 0) {
            facts.seconds = std::atof(value.c_str());
        }
    }
    return facts;
}

std::vector<std::int16_t> ReadPcm(const std::filesystem::path& file) {
    // A file that cannot be opened reads as empty text and so gives no samples.
    const std::string bytes = ReadText(file);
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::copy_n(bytes.data(), samples.size() * 2, reinterpret_cast<char*>(samples.data()));
    return samples;
}

bool WritePcm(const std::filesystem::path& file, const std::vector<std::int16_t>& samples) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
    return static_cast<bool>(out);
}

bool WriteWav(const std::filesystem::path& file, std::uint32_t rate, std::uint16_t channels, std::uint32_t frames) {
    std::string bytes;
    auto put = [&bytes](std::uint32_t value, int size) {
        // Lowest byte first, as RIFF wants: 44100 (0xAC44) in 4 bytes is 44 AC 00 00.
        for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>(value >> (8 * i) & 0xff));
    };
    const std::uint32_t blockAlign = 2u * channels;
    const std::uint32_t dataBytes = frames * blockAlign;
    bytes += "RIFF";
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the fmt chunk and 8 for
    // the data header make 36. 100 stereo frames hold 400 bytes, so 436 is written.
    put(36 + dataBytes, 4);
    bytes += "WAVEfmt ";
    put(16, 4);
    put(1, 2);  // integer PCM
    put(channels, 2);
    put(rate, 4);
    put(rate * blockAlign, 4);  // bytes per second; wraps for absurd rates, as in a crafted file
    put(blockAlign, 2);
    put(16, 2);
    bytes += "data";
    put(dataBytes, 4);
    // Four frames high, four low, the same in every channel; 0xffff - 12000 is 53535, which reads
    // back as -12001. With 0 channels the loop never runs, so nothing is divided by zero.
    for (std::uint32_t i = 0; i < frames * channels; ++i) put(i / channels % 8 < 4 ? 12000 : 0xffffu - 12000, 2);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out);
}

std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    // Does not descend into subfolders, and throws if the folder cannot be opened.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files[entry.path().filename().string()] = ReadText(entry.path());
    }
    return files;
}

std::filesystem::path BinFolder() {
    char self[4096];
    // readlink adds no terminator, so one byte is kept back for it.
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    self[n] = '\0';
    return std::filesystem::path(self).parent_path();
}

}  // namespace vt::test
