#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/AudioManage.h"
#include "tests/support/TestSupport.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using test::ShellQuote;

constexpr int kRate = 44100;

// The tags ffprobe finds in a file, container and stream together, keys in lower case.
std::map<std::string, std::string> ProbeTags(const fs::path& file) {
    std::string text;
    test::RunCommand("ffprobe -v quiet -show_entries format_tags:stream_tags -of default=nw=1 " +
                         ShellQuote(file.string()),
                     &text);
    std::map<std::string, std::string> tags;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("TAG:", 0) != 0) continue;
        const auto eq = line.find('=');
        std::string key = line.substr(4, eq - 4);
        std::ranges::transform(key, key.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        tags[key] = line.substr(eq + 1);
    }
    return tags;
}

// The file decoded by the ffmpeg tool to 16-bit samples at `rate`.
std::vector<std::int16_t> DecodeAt(const fs::path& file, int rate) {
    std::string bytes;
    test::RunCommand("ffmpeg -nostdin -v quiet -i " + ShellQuote(file.string()) + " -f s16le -ar " +
                         std::to_string(rate) + " -",
                     &bytes);
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::copy_n(bytes.data(), samples.size() * 2, reinterpret_cast<char*>(samples.data()));
    return samples;
}

// Signal to error ratio in dB of `decoded` against `source`, sample by sample over their
// common length: a file shifted by even one sample, or with a gap, falls far below a codec's
// own error.
double SignalToErrorDb(const std::vector<std::int16_t>& decoded, const std::vector<std::int16_t>& source) {
    const std::size_t n = std::min(decoded.size(), source.size());
    double signal = 0, error = 0;
    for (std::size_t i = 0; i < n; ++i) {
        signal += double(source[i]) * source[i];
        error += (double(decoded[i]) - source[i]) * (double(decoded[i]) - source[i]);
    }
    return 10.0 * std::log10(signal / std::max(error, 1.0));
}

class ExportFormatsTest : public ::testing::Test {
protected:
    // Imports `name`, made by ffmpeg from two tones and a little noise with `codecArgs`, and
    // tagged as a user's file would be.
    void Import(const std::string& name, const std::string& codecArgs, int channels = 2, double seconds = 2.0) {
        source_ = folder_.path() / name;
        const std::string made =
            "-f lavfi -i \"aevalsrc=0.3*sin(2*PI*440*t)+0.1*sin(2*PI*3000*t)+0.01*(2*random(0)-1)|"
            "0.3*sin(2*PI*660*t)+0.01*(2*random(1)-1):s=" +
            std::to_string(kRate) + ":d=" + std::to_string(seconds) + "\" -ac " + std::to_string(channels) +
            " -metadata artist=\"Ann Artist\" -metadata album=\"The Album\" -metadata title=\"Old Title\" " +
            codecArgs + " " + ShellQuote(source_.string());
        ASSERT_TRUE(test::Ffmpeg(made));
        AudioInfo info;
        const Status imported = session_.ImportFile(source_, info);
        ASSERT_TRUE(imported.ok()) << imported.message();
        session_.AdoptImport(info);
        fs::create_directories(out_);
    }

    ScopedTempFolder folder_{"vt-formats"};
    ScopedTempFolder work_{"vt-formats-work"};
    AudioManage session_{work_.path()};
    fs::path source_;
    fs::path out_ = folder_.path() / "out";
};

struct FormatRow {
    ExportFormatKind kind;
    const char* extension;
    const char* codec;  // as ffprobe names it
    int rate;
    double minSignalToErrorDb;  // 0: lossless, the samples exactly
    // The decoder the ffmpeg tool uses trims the end padding the container records: true for
    // MP3 (the encoder's tag), Ogg (the last granule), not for MPEG-4, whose recorded
    // duration is checked instead.
    bool decoderTrimsTheEnd = true;
};

// Every format: the right container, codec, rate and channels; the working audio exactly
// (lossless) or to the sample in length and within the codec's error; the source's tags with
// the shown name as title; and a second export of the same second beside, not over, the first.
TEST_F(ExportFormatsTest, EveryFormatWritesTheWorkingAudio) {
    Import("My.Song.flac", "");
    const std::vector<std::int16_t> working = test::ReadPcm(session_.GetCurrentVersionPath());
    const std::int64_t frames = static_cast<std::int64_t>(working.size()) / 2;
    // Bounds measured on this signal, with a margin of about 3 dB under what each codec gave.
    const FormatRow rows[] = {
        {ExportFormatKind::Mp3, ".mp3", "mp3", kRate, 38.0},
        {ExportFormatKind::Wav, ".wav", "pcm_s16le", kRate, 0},
        {ExportFormatKind::Flac, ".flac", "flac", kRate, 0},
        {ExportFormatKind::Opus, ".opus", "opus", 48000, 32.0},
        {ExportFormatKind::Vorbis, ".ogg", "vorbis", kRate, 32.0},
        {ExportFormatKind::M4a, ".m4a", "aac", kRate, 29.0, false},
    };
    for (const FormatRow& row : rows) {
        SCOPED_TRACE(std::string(ExportFormatName(row.kind)));
        const ExportRequest request = session_.BuildExportRequest(out_, "My", 1000, {row.kind, 0});
        EXPECT_EQ(request.format.quality, DefaultQuality(row.kind));
        EXPECT_EQ(request.outputPath.extension(), row.extension);
        fs::path first;
        fs::path second;
        const Status status = session_.ExportToFile(request, {}, &first);
        ASSERT_TRUE(status.ok()) << status.message();
        ASSERT_TRUE(session_.ExportToFile(request, {}, &second).ok());
        EXPECT_EQ(first, request.outputPath);
        EXPECT_EQ(second.filename().string(), request.outputPath.stem().string() + "-2" + row.extension);

        const test::StreamFacts facts = test::Probe(first);
        EXPECT_EQ(facts.codec, row.codec);
        EXPECT_EQ(facts.audioStreams, 1);
        EXPECT_EQ(facts.rate, row.rate);
        EXPECT_EQ(facts.channels, 2);

        const std::vector<std::int16_t> decoded = test::FfmpegDecode(first);
        const std::int64_t decodedFrames = static_cast<std::int64_t>(decoded.size()) / 2;
        if (row.minSignalToErrorDb == 0) {
            EXPECT_TRUE(decoded == working) << decoded.size() << " samples against " << working.size();
        } else if (row.rate == kRate) {
            if (row.decoderTrimsTheEnd) {
                EXPECT_EQ(decodedFrames, frames);
            } else {
                EXPECT_NEAR(facts.seconds * kRate, static_cast<double>(frames), 0.5);
                EXPECT_GE(decodedFrames, frames);
                EXPECT_LT(decodedFrames, frames + 1024);  // within the last AAC frame
            }
            const double db = SignalToErrorDb(decoded, working);
            std::printf("%s: %.1f dB\n", request.outputPath.extension().c_str(), db);
            EXPECT_GE(db, row.minSignalToErrorDb);
        } else {
            // Converted to the codec's rate: as long to the sample that the ratio gives.
            EXPECT_NEAR(static_cast<double>(decodedFrames), static_cast<double>(frames) * row.rate / kRate, 1.0);
            const double db = SignalToErrorDb(DecodeAt(first, kRate), working);
            std::printf("%s: %.1f dB\n", request.outputPath.extension().c_str(), db);
            EXPECT_GE(db, row.minSignalToErrorDb);
        }

        const auto tags = ProbeTags(first);
        EXPECT_EQ(tags.count("title") ? tags.at("title") : "", "My");
        EXPECT_EQ(tags.count("artist") ? tags.at("artist") : "", "Ann Artist");
        EXPECT_EQ(tags.count("album") ? tags.at("album") : "", "The Album");
    }
}

// "Same as the source" keeps the source's codec where one of the formats writes it; PCM in
// another container is kept lossless as WAV, and a codec none writes gives MP3. The source's
// tags come along from each container that holds them (Ogg keeps them with its stream).
TEST_F(ExportFormatsTest, SameAsTheSourceFollowsTheSourcesCodec) {
    struct Row {
        const char* source;
        const char* codecArgs;
        ExportFormatKind expected;
        const char* codec;
        const char* artist;  // as the export carries it
    } const rows[] = {
        {"a.flac", "", ExportFormatKind::Flac, "flac", "Ann Artist"},
        {"a.wav", "", ExportFormatKind::Wav, "pcm_s16le", "Ann Artist"},
        {"a.ogg", "-c:a libvorbis", ExportFormatKind::Vorbis, "vorbis", "Ann Artist"},
        {"a.m4a", "-c:a aac", ExportFormatKind::M4a, "aac", "Ann Artist"},
        {"a.mp3", "", ExportFormatKind::Mp3, "mp3", "Ann Artist"},
        {"a.mkv", "-c:a libopus", ExportFormatKind::Opus, "opus", "Ann Artist"},
        {"a.aiff", "", ExportFormatKind::Wav, "pcm_s16le", ""},  // the ffmpeg tool writes AIFF untagged
        {"a.ac3", "", ExportFormatKind::Mp3, "mp3", ""},  // raw AC-3 holds no tags
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.source);
        session_.Close();
        Import(row.source, row.codecArgs, 2, 0.5);
        const ExportRequest request = session_.BuildExportRequest(out_, "a", 1000, {ExportFormatKind::Source, 0});
        EXPECT_EQ(request.format.kind, row.expected);
        EXPECT_EQ(request.format.quality, DefaultQuality(row.expected));
        EXPECT_EQ(request.outputPath.extension(), ExportExtension(row.expected));
        fs::path written;
        const Status status = session_.ExportToFile(request, {}, &written);
        ASSERT_TRUE(status.ok()) << status.message();
        EXPECT_EQ(test::Probe(written).codec, row.codec);
        const auto tags = ProbeTags(written);
        EXPECT_EQ(tags.count("artist") ? tags.at("artist") : "", row.artist);
        EXPECT_EQ(tags.count("title") ? tags.at("title") : "", "a");
    }
}

// Tags holding invalid UTF-8 and control bytes (a crafted or broken source) reach every format
// repaired: invalid sequences as U+FFFD, control characters gone but tab and line feed, and
// valid text byte for byte. ffprobe is told to pass the bytes through unvalidated.
TEST_F(ExportFormatsTest, TagsAreWrittenAsValidTextWithoutControlCharacters) {
    const std::string broken = "Ann\x01\x1b[31m\xff\xfe" "Bad\xc3(\xc0\xaf\xc2\x85\r\nX\tY \xed\xa0\x80" "end\xe6\x97";
    const std::string valid = "Fine \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xb5 \"q\" \\";
    Import("tagged.flac", "-metadata artist=" + ShellQuote(broken) + " -metadata album=" + ShellQuote(valid), 1, 0.5);
    // As ffprobe's JSON writes them: U+FFFD as its bytes, line feed and tab escaped.
    const std::string fffd = "\xef\xbf\xbd";
    const std::string artistJson =
        "\"artist\": \"ann[31m" + fffd + fffd + "bad" + fffd + "(" + fffd + fffd + "\\nx\\ty " + fffd + fffd + fffd + "end" + fffd + "\"";
    const std::string albumJson = "\"album\": \"fine \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xb5 \\\"q\\\" \\\\\"";
    const ExportFormatKind kinds[] = {ExportFormatKind::Mp3,  ExportFormatKind::Wav,    ExportFormatKind::Flac,
                                      ExportFormatKind::Opus, ExportFormatKind::Vorbis, ExportFormatKind::M4a};
    for (const ExportFormatKind kind : kinds) {
        SCOPED_TRACE(std::string(ExportFormatName(kind)));
        fs::path written;
        const Status status = session_.ExportToFile(session_.BuildExportRequest(out_, "t", 1000, {kind, 0}), {}, &written);
        ASSERT_TRUE(status.ok()) << status.message();
        const fs::path json = folder_.path() / "tags.json";
        ASSERT_EQ(test::RunCommand("ffprobe -v quiet -show_entries format_tags:stream_tags -of json=sv=ignore " +
                                   ShellQuote(written.string()) + " > " + ShellQuote(json.string())),
                  0);
        EXPECT_EQ(test::RunCommand("iconv -f UTF-8 -t UTF-8 " + ShellQuote(json.string()) + " > /dev/null 2>&1"), 0)
            << "not valid UTF-8";
        // Keys differ in case between containers; only ASCII letters are folded.
        std::string text = test::ReadText(json);
        std::ranges::transform(text, text.begin(), [](unsigned char c) { return c < 0x80 ? static_cast<char>(std::tolower(c)) : static_cast<char>(c); });
        EXPECT_NE(text.find(artistJson), std::string::npos) << text;
        EXPECT_NE(text.find(albumJson), std::string::npos) << text;
        EXPECT_EQ(text.find("\\u00"), std::string::npos) << "a control character was written: " << text;
    }
}

// A quality the format does not take is refused with what it takes, and nothing is written.
TEST_F(ExportFormatsTest, AQualityOutOfRangeWritesNothing) {
    Import("My.Song.wav", "", 2, 0.5);
    const ExportRequest request = session_.BuildExportRequest(out_, "My", 1000, {ExportFormatKind::Opus, 600});
    const Status status = session_.ExportToFile(request);
    EXPECT_EQ(status.kind(), ErrorKind::InvalidArgument);
    EXPECT_EQ(status.message(), "Opus takes 6 to 512 kbit/s, not 600");
    EXPECT_FALSE(session_.IsBusy());
    EXPECT_TRUE(fs::is_empty(out_));
}

}  // namespace
}  // namespace vt
