#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <stop_token>
#include <string>
#include <vector>

#include "codec/Mp3Encoder.h"
#include "tests/support/AllocationFaults.h"
#include "tests/support/TestSupport.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using test::FfmpegDecode;
using test::MakeTone;
using test::Probe;

constexpr double kToneHz = 1000.0;
constexpr char kSource[] = "/music/My.Song.flac";

struct Report {
    std::string path;
    std::int64_t done;
    std::int64_t total;
};

class RecordingProgress final : public IProgressHandler {
public:
    void OnProgress(const std::string&, std::int64_t, std::int64_t) override { ADD_FAILURE() << "decoding report"; }
    void OnProgressEx(const std::string& path, std::int64_t done, std::int64_t total) override {
        reports.push_back({path, done, total});
        if (stopOnFirstReport) stop->request_stop();
    }
    std::vector<Report> reports;
    bool stopOnFirstReport = false;
    std::stop_source* stop = nullptr;
};

// Frequency of one channel of interleaved samples, from its upward zero crossings.
double ToneFrequency(const std::vector<std::int16_t>& samples, int channels, int channel, int rate) {
    const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
    int crossings = 0;
    for (std::size_t i = 1; i < frames; ++i) {
        const auto before = samples[(i - 1) * channels + channel];
        const auto now = samples[i * channels + channel];
        if (before < 0 && now >= 0) ++crossings;
    }
    return frames > 0 ? crossings * static_cast<double>(rate) / static_cast<double>(frames) : 0.0;
}

// Names every entry of a folder; a failed export must leave nothing, not even a temporary file.
std::vector<std::string> FolderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
}

class Mp3EncoderTest : public ::testing::Test {
protected:
    EncodeJob ToneJob(int rate, int channels, double seconds, const fs::path& output) {
        EncodeJob job;
        job.pcmPath = folder_.path() / "in" / (std::to_string(rate) + "-" + std::to_string(channels) + ".pcm");
        fs::create_directories(job.pcmPath.parent_path());
        // A little noise under the tone keeps the encoder busy, so it moves bits between frames.
        std::ostringstream tone;
        tone << "-f lavfi -i \"aevalsrc=0.125*sin(2*PI*" << kToneHz << "*t)+0.004*(2*random(0)-1):s=" << rate
             << ":d=" << seconds << "\" -ac " << channels << " -f s16le " << job.pcmPath;
        EXPECT_TRUE(test::Ffmpeg(tone.str()));
        job.outputPath = output;
        job.input = PcmLayout{rate, channels, 16};
        job.sourcePath = kSource;
        return job;
    }
    fs::path Out(const std::string& name = "out.mp3") { return folder_.path() / name; }

    ScopedTempFolder folder_{"vt-mp3"};
};

// The largest error of `decoded` against `source` (both interleaved, `decoded` stereo) over any
// one stretch of `window` frames but the first and the last, where every encoder has its
// edges: a bad join shows as a click in one stretch. The source is scaled to the decoded
// level first (a mono source is spread over two channels at a lower level).
double WorstStretchError(const std::vector<std::int16_t>& decoded, const std::vector<std::int16_t>& source,
                         int sourceChannels, std::size_t window) {
    const std::size_t frames = std::min(decoded.size() / 2, source.size() / static_cast<std::size_t>(sourceChannels));
    auto sourceAt = [&](std::size_t i, int c) {
        return static_cast<double>(source[i * sourceChannels + std::min(c, sourceChannels - 1)]);
    };
    double cross = 0, power = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < 2; ++c) {
            cross += decoded[i * 2 + c] * sourceAt(i, c);
            power += sourceAt(i, c) * sourceAt(i, c);
        }
    }
    const double gain = power > 0 ? cross / power : 1.0;
    double worst = 0;
    for (std::size_t start = window; start + 2 * window <= frames; start += window / 2) {
        double sum = 0;
        for (std::size_t i = start; i < start + window; ++i) {
            for (int c = 0; c < 2; ++c) {
                const double d = decoded[i * 2 + c] - gain * sourceAt(i, c);
                sum += d * d;
            }
        }
        worst = std::max(worst, std::sqrt(sum / static_cast<double>(window * 2)));
    }
    return worst;
}

struct FormatCase {
    const char* name;
    int rate;
    int channels;
    int outputRate;
    std::int64_t bitRate;  // below 32 kHz the encoder's highest rate is lower
    double seconds = 4.5;
};

// Every row is encoded on one thread and in pieces of about a second on three workers (pieces
// are at least 16 encoder frames): both files are valid one-stream MP3s of the input's length,
// and the joins are as clean as the rest of the file.
TEST_F(Mp3EncoderTest, ExportsStereoMp3KeepingToneAndLength) {
    const FormatCase cases[] = {
        {"stereo 44100 Hz round trip", 44100, 2, 44100, 320000},
        {"mono 22050 Hz becomes stereo", 22050, 1, 22050, 160000},
        {"48000 Hz stays", 48000, 2, 48000, 320000},
        {"8000 Hz stays", 8000, 2, 8000, 64000},
        {"shorter than one piece", 44100, 2, 44100, 320000, 0.7},
        {"96000 Hz is taken down to 48000 Hz", 96000, 2, 48000, 320000},
        {"88200 Hz is taken down to 44100 Hz", 88200, 1, 44100, 320000},
        {"six channels become stereo", 44100, 6, 44100, 320000},
        {"a rate below every MP3 rate goes up to the lowest", 6000, 1, 8000, 64000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EncodeJob job = ToneJob(c.rate, c.channels, c.seconds, Out());
        const std::vector<std::int16_t> source = test::ReadPcm(job.pcmPath);
        const bool sameRate = c.rate == c.outputRate;
        double oneThreadError = 0;
        double oneThreadSeconds = 0;
        for (const int workers : {1, 3}) {
            SCOPED_TRACE(workers == 1 ? "one thread" : "in pieces");
            job.workers = workers;
            job.pieceSeconds = 1.0;
            job.outputPath = Out(std::to_string(c.rate) + "-" + std::to_string(workers) + ".mp3");
            fs::path written;
            const Status status = EncodeToFile(job, {}, &written);
            ASSERT_TRUE(status.ok()) << status.message();
            // Rows of one rate share a name: a later one is written beside, never over, it.
            job.outputPath = written;

            const auto facts = Probe(job.outputPath);
            EXPECT_EQ(facts.codec, "mp3");
            EXPECT_EQ(facts.audioStreams, 1);
            EXPECT_EQ(facts.rate, c.outputRate);
            EXPECT_EQ(facts.channels, 2);
            EXPECT_EQ(facts.bitRate, c.bitRate);
            // The stream's duration counts whole frames, the encoder's delay and padding included.
            EXPECT_GE(facts.seconds, c.seconds);
            if (workers == 1) {
                oneThreadSeconds = facts.seconds;
            } else {
                EXPECT_EQ(facts.seconds, oneThreadSeconds);
            }

            // After the encoder's delay and padding are cut, exactly the input's length; the
            // tone unchanged on both sides.
            const auto decoded = FfmpegDecode(job.outputPath);
            const auto frames = static_cast<std::int64_t>(decoded.size() / 2);
            if (sameRate) {
                EXPECT_EQ(frames, static_cast<std::int64_t>(source.size()) / c.channels);
            } else {
                EXPECT_NEAR(static_cast<double>(frames), c.seconds * c.outputRate, 1152.0);
            }
            EXPECT_NEAR(ToneFrequency(decoded, 2, 0, c.outputRate), kToneHz, 10.0);
            EXPECT_NEAR(ToneFrequency(decoded, 2, 1, c.outputRate), kToneHz, 10.0);

            if (!sameRate || c.channels > 2) continue;
            const double error = WorstStretchError(decoded, source, c.channels, 576);
            if (workers == 1) {
                oneThreadError = error;
            } else {
                EXPECT_LE(error, 2.0 * oneThreadError) << "one thread: " << oneThreadError;
            }
            std::printf("%s, %d worker(s): worst error %.2f\n", c.name, workers, error);
        }
    }
}

// Each encoder's rate and channel rules: Opus always at 48,000 Hz, AAC on its own rates, a
// rate Vorbis refuses to the nearest common one, the lossless formats exactly as they are,
// and the working channel count kept unless the encoder refuses its layout.
TEST_F(Mp3EncoderTest, EachFormatTakesItsRatesAndChannels) {
    struct Row {
        const char* name;
        ExportFormatKind kind;
        int rate;
        int channels;
        int outputRate;
        int outputChannels;
    } const rows[] = {
        {"opus converts 44100 Hz mono to 48000 Hz", ExportFormatKind::Opus, 44100, 1, 48000, 1},
        {"opus keeps six channels", ExportFormatKind::Opus, 22050, 6, 48000, 6},
        {"opus takes no three-channel layout: stereo", ExportFormatKind::Opus, 44100, 3, 48000, 2},
        {"aac takes 96000 Hz", ExportFormatKind::M4a, 96000, 2, 96000, 2},
        {"aac: 50000 Hz to the highest rate below", ExportFormatKind::M4a, 50000, 2, 48000, 2},
        {"aac: 6000 Hz up to its lowest rate", ExportFormatKind::M4a, 6000, 1, 7350, 1},
        {"vorbis keeps 8000 Hz", ExportFormatKind::Vorbis, 8000, 1, 8000, 1},
        {"vorbis: 300000 Hz to 192000 Hz", ExportFormatKind::Vorbis, 300000, 2, 192000, 2},
        {"flac keeps 96000 Hz and six channels", ExportFormatKind::Flac, 96000, 6, 96000, 6},
        {"wav keeps 8000 Hz mono", ExportFormatKind::Wav, 8000, 1, 8000, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EncodeJob job = ToneJob(row.rate, row.channels, 0.3, Out(std::string(row.name) + ".out"));
        job.format.kind = row.kind;
        const Status status = EncodeToFile(job, {});
        ASSERT_TRUE(status.ok()) << status.message();
        const auto facts = Probe(job.outputPath);
        EXPECT_EQ(facts.rate, row.outputRate);
        EXPECT_EQ(facts.channels, row.outputChannels);
        if (row.kind == ExportFormatKind::Flac || row.kind == ExportFormatKind::Wav) {
            EXPECT_TRUE(FfmpegDecode(job.outputPath) == test::ReadPcm(job.pcmPath));
        }
    }
}

// A quality out of a format's range is refused before anything is written.
TEST_F(Mp3EncoderTest, AQualityOutOfRangeIsRefusedWithWhatTheFormatTakes) {
    struct Row {
        ExportFormat format;
        const char* message;  // empty: taken
    } const rows[] = {
        {{ExportFormatKind::Opus, 5}, "Opus takes 6 to 512 kbit/s, not 5"},
        {{ExportFormatKind::Opus, 512}, ""},
        {{ExportFormatKind::Mp3, 321}, "MP3 takes 8 to 320 kbit/s, not 321"},
        {{ExportFormatKind::Vorbis, 11}, "Vorbis takes 1 to 10 (quality), not 11"},
        {{ExportFormatKind::Vorbis, 1}, ""},
        {{ExportFormatKind::M4a, 8}, "AAC takes 16 to 320 kbit/s, not 8"},
        {{ExportFormatKind::Wav, 128}, "WAV takes no quality"},
        {{ExportFormatKind::Flac, -1}, "FLAC takes no quality"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        const Status checked = CheckQuality(row.format);
        EXPECT_EQ(checked.ok() ? "" : checked.message(), row.message);
        if (checked.ok()) continue;
        EncodeJob job = ToneJob(44100, 2, 0.2, Out());
        job.format = row.format;
        const Status status = EncodeToFile(job, {});
        EXPECT_EQ(status.kind(), ErrorKind::InvalidArgument);
        EXPECT_EQ(status.message(), row.message);
        EXPECT_FALSE(fs::exists(job.outputPath));
    }
}

// The input is read in blocks of a bounded size whatever rate the layout claims: sized from
// the rate, the block for this one was 13 GB. Allocations of 4 MiB or more fail meanwhile.
TEST_F(Mp3EncoderTest, AnAbsurdInputRateIsReadInBoundedBlocks) {
    EncodeJob job = ToneJob(44100, 8, 0.5, Out());
    job.input.sampleRate = 2'116'800'000;
    Status status;
    {
        test::FailLargeAllocations fail(4u << 20);
        status = EncodeToFile(job, {});
    }
    ASSERT_TRUE(status.ok()) << status.message();
    // Half a second's samples last 10 microseconds at that rate: less than one MP3 frame.
    ASSERT_TRUE(fs::exists(job.outputPath));
    EXPECT_LE(FfmpegDecode(job.outputPath).size(), 2u * 1152u);
}

// Both ways: on one thread and in pieces of 16 frames (0.42 s) on the default workers.
constexpr double kOneThread = 0.0;
constexpr double kShortPieces = 0.1;

// The ways a failure must leave nothing: MP3 on one thread and in pieces, and every other
// format (on one thread, as they are always written).
struct Way {
    const char* name;
    ExportFormatKind kind;
    double pieceSeconds;
};
constexpr Way kEveryWay[] = {
    {"mp3 on one thread", ExportFormatKind::Mp3, kOneThread}, {"mp3 in pieces", ExportFormatKind::Mp3, kShortPieces},
    {"wav", ExportFormatKind::Wav, kOneThread},               {"flac", ExportFormatKind::Flac, kOneThread},
    {"opus", ExportFormatKind::Opus, kOneThread},             {"vorbis", ExportFormatKind::Vorbis, kOneThread},
    {"m4a", ExportFormatKind::M4a, kOneThread},
};

TEST_F(Mp3EncoderTest, ProgressNamesTheSourceRisesAndEndsAtTheTotal) {
    for (const double pieceSeconds : {kOneThread, kShortPieces}) {
        SCOPED_TRACE(pieceSeconds == kOneThread ? "one thread" : "in pieces");
        EncodeJob job = ToneJob(44100, 2, 3.0, Out());
        if (pieceSeconds == kOneThread) job.workers = 1;
        job.pieceSeconds = pieceSeconds;
        RecordingProgress progress;
        ASSERT_TRUE(EncodeToFile(job, JobControl{{}, &progress}).ok());

        const std::int64_t total = static_cast<std::int64_t>(fs::file_size(job.pcmPath));
        ASSERT_GE(progress.reports.size(), 3u);
        std::int64_t last = 0;
        for (std::size_t i = 0; i < progress.reports.size(); ++i) {
            const Report& r = progress.reports[i];
            EXPECT_EQ(r.path, kSource);
            EXPECT_EQ(r.total, total);
            EXPECT_GE(r.done, last);
            if (i + 1 < progress.reports.size()) {
                EXPECT_LT(r.done, total);
            }
            last = r.done;
        }
        EXPECT_EQ(progress.reports.back().done, total);
    }
}

TEST_F(Mp3EncoderTest, EmptyVersionGivesMp3WithoutAudio) {
    EncodeJob job;
    job.pcmPath = folder_.path() / "empty.pcm";
    ASSERT_TRUE(test::WritePcm(job.pcmPath, {}));
    job.outputPath = Out();
    job.input = PcmLayout{44100, 2, 16};
    job.sourcePath = kSource;
    RecordingProgress progress;
    const Status status = EncodeToFile(job, JobControl{{}, &progress});
    ASSERT_TRUE(status.ok()) << status.message();

    // An ID3 header, then one MPEG audio frame: the info frame, counting zero audio frames.
    const std::string bytes = test::ReadText(job.outputPath);
    ASSERT_GT(bytes.size(), 10u);
    ASSERT_EQ(bytes.substr(0, 3), "ID3");
    const std::size_t id3Size = 10 + ((bytes[6] & 0x7f) << 21 | (bytes[7] & 0x7f) << 14 | (bytes[8] & 0x7f) << 7 |
                                      (bytes[9] & 0x7f));
    ASSERT_LT(id3Size + 1, bytes.size());
    EXPECT_EQ(static_cast<unsigned char>(bytes[id3Size]), 0xffu);
    EXPECT_EQ(static_cast<unsigned char>(bytes[id3Size + 1]) & 0xe0u, 0xe0u);
    const std::size_t info = bytes.find("Info", id3Size);
    ASSERT_NE(info, std::string::npos);
    EXPECT_EQ(bytes.substr(info + 8, 4), std::string(4, '\0'));
    EXPECT_TRUE(FfmpegDecode(job.outputPath).empty());
    ASSERT_EQ(progress.reports.size(), 1u);
    EXPECT_EQ(progress.reports[0].path, kSource);
    EXPECT_EQ(progress.reports[0].done, 0);
    EXPECT_EQ(progress.reports[0].total, 0);
}

TEST_F(Mp3EncoderTest, FailureLeavesNoFile) {
    const fs::path notAFolder = folder_.path() / "plain-file";
    ASSERT_TRUE(test::WritePcm(notAFolder, {1, 2}));
    const fs::path outFolder = folder_.path() / "out";
    fs::create_directory(outFolder);
    // No file to read at all: refused at the open, before anything is read or written.
    const fs::path folderVersion = folder_.path() / "folder.pcm";
    fs::create_directory(folderVersion);
    struct Case {
        const char* name;
        fs::path pcm;  // empty: the tone
        fs::path output;
        ErrorKind kind;
    } const cases[] = {
        {"folder missing", {}, folder_.path() / "missing" / "x.mp3", ErrorKind::WriteFailed},
        {"folder is a file", {}, notAFolder / "x.mp3", ErrorKind::WriteFailed},
        {"version file missing", folder_.path() / "gone.pcm", outFolder / "x.mp3", ErrorKind::OpenFailed},
        {"version file a folder", folderVersion, outFolder / "y.mp3", ErrorKind::OpenFailed},
    };
    for (const Way& way : kEveryWay) {
    SCOPED_TRACE(way.name);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EncodeJob job = ToneJob(44100, 2, 0.5, c.output);
        job.format.kind = way.kind;
        if (way.pieceSeconds == kOneThread) job.workers = 1;
        job.pieceSeconds = way.pieceSeconds;
        if (!c.pcm.empty()) job.pcmPath = c.pcm;
        RecordingProgress progress;
        const Status status = EncodeToFile(job, JobControl{{}, &progress});
        EXPECT_EQ(status.kind(), c.kind) << status.message();
        EXPECT_FALSE(status.message().empty());
        EXPECT_FALSE(fs::exists(c.output));
        EXPECT_TRUE(progress.reports.empty());
    }
    }
    EXPECT_TRUE(FolderEntries(outFolder).empty());
}

TEST_F(Mp3EncoderTest, StoppedExportLeavesNoFile) {
    for (const Way& way : kEveryWay) {
        SCOPED_TRACE(way.name);
        std::stop_source stop;
        EncodeJob job = ToneJob(44100, 2, 3.0, Out());
        job.format.kind = way.kind;
        if (way.pieceSeconds == kOneThread) job.workers = 1;
        job.pieceSeconds = way.pieceSeconds;
        RecordingProgress progress;
        progress.stopOnFirstReport = true;
        progress.stop = &stop;
        const Status status = EncodeToFile(job, JobControl{stop.get_token(), &progress});
        EXPECT_EQ(status.kind(), ErrorKind::Cancelled);
        EXPECT_EQ(progress.reports.size(), 1u);
        EXPECT_EQ(FolderEntries(folder_.path()), std::vector<std::string>{"in"});
    }
}

// The disk fills during the write: a child process whose file size limit lies far below the
// file's size encodes with SIGXFSZ ignored, so its writes fail with EFBIG.
TEST_F(Mp3EncoderTest, DiskFullDuringWriteLeavesOldFileAndNoTemporary) {
    for (const Way& way : kEveryWay) {
        SCOPED_TRACE(way.name);
        const fs::path outFolder = folder_.path() / "out";
        fs::remove_all(outFolder);
        fs::create_directory(outFolder);
        EncodeJob job = ToneJob(44100, 2, 5.0, outFolder / "x.mp3");
        job.format.kind = way.kind;
        if (way.pieceSeconds == kOneThread) job.workers = 1;
        job.pieceSeconds = way.pieceSeconds;
        ASSERT_TRUE(test::WritePcm(job.outputPath, {7, 7, 7}));  // an earlier export of that name

        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{64 * 1024, 64 * 1024};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            const Status status = EncodeToFile(job, {});
            const bool reportedAsFull = status.kind() == ErrorKind::WriteFailed &&
                                        status.message().find("too large") != std::string::npos;
            ::_exit(reportedAsFull ? 0 : 1);
        }
        int wstatus = 0;
        ASSERT_EQ(::waitpid(child, &wstatus, 0), child);
        ASSERT_TRUE(WIFEXITED(wstatus));
        EXPECT_EQ(WEXITSTATUS(wstatus), 0) << "the write failure was not reported";
        EXPECT_EQ(test::ReadPcm(job.outputPath), (std::vector<std::int16_t>{7, 7, 7}));
        EXPECT_EQ(FolderEntries(outFolder), std::vector<std::string>{"x.mp3"});
    }
}

}  // namespace
}  // namespace vt
