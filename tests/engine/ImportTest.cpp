#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

#include "base/FileHelpers.h"
#include "base/WriteFaults.h"
#include "engine/AudioCodec.h"
#include "engine/AudioManage.h"
#include "engine/ClipboardEdits.h"
#include "engine/Effects.h"
#include "engine/InsertFileJob.h"
#include "engine/JobRunner.h"
#include "engine/PeakSummary.h"
#include "tests/support/ExpectedPeaks.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestSupport.h"

namespace vt {
namespace {

// Media shared by the import tests, made once per run with the ffmpeg and sox tools.
class ImportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { media_ = new ScopedTempFolder("vt-import-media"); }
    static void TearDownTestSuite() {
        delete media_;
        media_ = nullptr;
    }
    static std::filesystem::path Media(const std::string& name) { return media_->path() / name; }

    void SetUp() override { session_ = std::make_unique<AudioManage>(work_.path()); }

    Status Import(const std::filesystem::path& file, const JobControl& control = {}) {
        AudioInfo info;
        Status status = session_->ImportFile(file, info, control);
        if (status) session_->AdoptImport(info);
        return status;
    }

    static ScopedTempFolder* media_;
    ScopedTempFolder work_{"vt-import-work"};
    std::unique_ptr<AudioManage> session_;
};

ScopedTempFolder* ImportTest::media_ = nullptr;

std::size_t FileCount(const std::filesystem::path& dir) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

struct MediaRow {
    const char* name;
    const char* makeArgs;  // ffmpeg arguments after the input; empty when made by `tool`
    int rate;
    int channels;
};

// Every accepted extension but ape, which no tool here writes.
const MediaRow kEveryType[] = {
    {"tone.mp3", "-ac 2", 44100, 2},
    {"mono48k.mp3", "-ar 48000 -ac 1", 48000, 1},
    {"tone.wav", "-ac 2", 44100, 2},
    {"tone.ogg", "-c:a libvorbis", 44100, 1},  // planar float
    {"tone.flac", "-ac 2", 44100, 2},
    {"tone.mp2", "-ac 2", 44100, 2},  // planar 16-bit
    {"tone.m4a", "-c:a aac", 44100, 1},
    {"tone.m4r", "-c:a aac -f ipod", 44100, 1},
    {"tone.ac3", "-ac 2", 44100, 2},
    {"tone.wma", "-c:a wmav2", 44100, 1},
    {"tone.aiff", "", 44100, 1},
    {"tone.caf", "", 44100, 1},
    {"tone.aac", "-c:a aac", 44100, 1},
    {"tone.mmf", "-ar 8000", 8000, 1},
    {"tone.wv", "-ac 2", 44100, 2},
    {"tone.au", "", 44100, 1},
    {"tone.voc", "-ar 22050 -c:a pcm_u8", 22222, 1},
    {"tone.aifc", "-f aiff", 44100, 1},
    {"tone.3gp", "-c:a aac -ar 16000", 16000, 1},
    {"tone.avi", "", 44100, 1},
    {"tone.flv", "", 44100, 1},
    {"tone.mkv", "-ac 2", 44100, 2},
    {"tone.mov", "", 44100, 1},
    {"tone.mp4", "", 44100, 1},
    {"tone.mpg", "", 44100, 1},
    {"tone.swf", "-c:a libmp3lame", 44100, 1},
    {"tone.wmv", "-c:a wmav2 -f asf", 44100, 1},
    {"tone.amr", nullptr, 8000, 1},  // sox
};

TEST_F(ImportTest, EveryAcceptedTypeDecodesAsTheFfmpegToolDoes) {
    for (const auto& row : kEveryType) {
        SCOPED_TRACE(row.name);
        const auto file = Media(row.name);
        if (row.makeArgs) {
            ASSERT_TRUE(test::Ffmpeg("-f lavfi -i sine=frequency=440:sample_rate=44100:duration=1.3 " +
                                     std::string(row.makeArgs) + " " + test::ShellQuote(file.string())));
        } else {
            ASSERT_EQ(test::RunCommand("sox -n -r 8000 -c 1 -t amr-nb " + test::ShellQuote(file.string()) +
                                       " synth 1.3 sine 440"), 0);
        }
        const std::vector<std::int16_t> expected = test::FfmpegDecode(file);
        ASSERT_FALSE(expected.empty());

        SetUp();
        ASSERT_TRUE(Import(file)) << "import failed";
        const AudioInfo& info = session_->info();
        EXPECT_EQ(info.sampleRate, row.rate);
        EXPECT_EQ(info.channels, row.channels);
        EXPECT_EQ(info.bitsPerSample, 16);
        EXPECT_EQ(info.frames * info.channels, static_cast<std::int64_t>(expected.size()));
        EXPECT_TRUE(test::ReadPcm(session_->GetVersionPath(0)) == expected) << "samples differ from ffmpeg's";
        EXPECT_EQ(session_->versionCount(), 1);
        EXPECT_EQ(session_->historyIndex(), 0);
        session_->Close();
    }
}

TEST_F(ImportTest, VideoWithAnAudioTrackImportsItsAudio) {
    const auto file = Media("clip.mp4");
    ASSERT_TRUE(test::Ffmpeg("-f lavfi -i testsrc=size=160x120:rate=10:duration=2 -f lavfi -i "
                             "sine=sample_rate=48000:duration=2 -ac 2 -shortest " + test::ShellQuote(file.string())));
    ASSERT_TRUE(Import(file));
    EXPECT_EQ(session_->info().sampleRate, 48000);
    EXPECT_EQ(session_->info().channels, 2);
    EXPECT_TRUE(test::ReadPcm(session_->GetVersionPath(0)) == test::FfmpegDecode(file));
}

TEST_F(ImportTest, RecordDescribesTheSource) {
    const auto file = Media("my.song.wav");
    ASSERT_TRUE(test::MakeTone(file, 44100, 2, 0.5));
    ASSERT_TRUE(Import(file));
    const AudioInfo& info = session_->info();
    EXPECT_EQ(info.sourcePath, file);
    EXPECT_EQ(info.fileName, "my.song.wav");
    EXPECT_EQ(info.title, "my.song.wav");
    EXPECT_EQ(info.folder, media_->path());
    EXPECT_EQ(info.formatCode, 1);
    EXPECT_EQ(info.sourceSize, GetFileSize64(file));
    EXPECT_EQ(info.pcmPath, session_->GetVersionPath(0));
    EXPECT_TRUE(info.decoded);
    EXPECT_EQ(info.frames, 22050);
}

struct Refusal {
    const char* name;
    const char* content;  // written as the file's bytes unless null
    const char* makeCommand;  // a shell command with {} for the path, when content is null
    ErrorKind kind;
};

TEST_F(ImportTest, BadFilesAreRefusedAndLeaveTheHistoryEmpty) {
    // Targets a crafted playlist or concat script would pull in if nested opens were allowed.
    ASSERT_TRUE(test::MakeTone(Media("target.mp3"), 44100, 1, 1));
    ASSERT_TRUE(test::MakeTone(Media("target.wav"), 44100, 1, 1));
    std::string randomBytes(65536, '\0');
    for (std::size_t i = 0; i < randomBytes.size(); ++i) randomBytes[i] = static_cast<char>((i * 2654435761u) >> 13);

    const Refusal rows[] = {
        {"notes.txt", "hello", nullptr, ErrorKind::Unsupported},
        {"empty.mp3", "", nullptr, ErrorKind::NotDecodable},
        {"random.mp3", randomBytes.c_str(), nullptr, ErrorKind::NotDecodable},
        {"missing.wav", nullptr, nullptr, ErrorKind::OpenFailed},
        {"playlist.mp3", "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:1.0,\ntarget.mp3\n#EXT-X-ENDLIST\n", nullptr,
         ErrorKind::NotDecodable},
        {"concat.wav", "ffconcat version 1.0\nfile 'target.wav'\n", nullptr, ErrorKind::NotDecodable},
        {"silentvideo.mp4", nullptr,
         "ffmpeg -nostdin -y -v error -f lavfi -i testsrc=size=64x48:rate=5:duration=1 {}", ErrorKind::NoAudio},
        {"ten.wav", nullptr, "sox -n -r 8000 -c 10 {} synth 0.5 sine 440", ErrorKind::TooManyChannels},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto file = Media(row.name);
        if (row.content) {
            std::ofstream(file, std::ios::binary) << row.content;
        } else if (row.makeCommand) {
            std::string command = row.makeCommand;
            command.replace(command.find("{}"), 2, test::ShellQuote(file.string()));
            ASSERT_EQ(test::RunCommand(command), 0);
        }
        const Status status = Import(file);
        EXPECT_FALSE(status);
        EXPECT_EQ(status.kind(), row.kind) << status.message();
        EXPECT_FALSE(status.message().empty());
        EXPECT_EQ(session_->versionCount(), 0);
        EXPECT_EQ(FileCount(work_.path()), 0u) << "a partial version was left behind";
    }
}

// A WAV header may claim any rate. One outside the working range is refused, by the import
// and by the insert job, naming it; the edges of the range go through insert, export and
// every edit. Before the range was checked, an absurd rate sized the conversion's buffers
// in gigabytes and the insert aborted the program.
struct CraftedRate {
    const char* name;
    std::uint32_t rate;
    std::uint16_t channels;
    std::uint32_t frames;
    ErrorKind kind;   // None: accepted
    int exportRate;   // the MP3's rate when accepted
};

// Every edit on an open session works and leaves whole frames of the lengths it should.
void ExpectEveryEditWorks(AudioManage& session) {
    const std::int64_t channels = session.info().channels;
    const std::int64_t rate = session.info().sampleRate;
    const std::int64_t frames = session.GetCurrentFrames();
    const double duration = session.GetCurrentDuration();
    const Selection quarter{duration / 4, duration / 2};
    const FrameSpan span = session.GetEditRange(quarter.start, quarter.end);
    ASSERT_FALSE(span.empty());

    EXPECT_TRUE(OnCopy(session, quarter).status);
    EXPECT_EQ(test::ReadPcm(session.ClipboardPath()).size(), static_cast<std::size_t>(span.size() * channels));
    const EditResult cut = OnCut(session, quarter);
    ASSERT_TRUE(cut.status) << cut.status.message();
    EXPECT_EQ(session.GetCurrentFrames(), frames - span.size());
    const EditResult pasted = OnPaste(session, cut.selection);
    ASSERT_TRUE(pasted.status) << pasted.status.message();
    EXPECT_EQ(session.GetCurrentFrames(), frames);
    EXPECT_TRUE(OnFadeIn(session, quarter).status);
    EXPECT_TRUE(OnFadeOut(session, quarter).status);
    // A silence long enough to count as one, which the removal then takes out again.
    const auto silentSeconds = static_cast<std::int64_t>(kShortestSilentRun / (rate * channels) + 1);
    const EditResult silence = InsertSilence(session, {0, 0}, static_cast<double>(silentSeconds));
    ASSERT_TRUE(silence.status) << silence.status.message();
    EXPECT_EQ(session.GetCurrentFrames(), frames + silentSeconds * rate);
    EXPECT_TRUE(RemoveSilence(session, OnSelectAll(session)).status);
    EXPECT_EQ(session.GetCurrentFrames(), frames);
    EXPECT_EQ(session.versionCount(), 7);
}

TEST_F(ImportTest, CraftedSampleRatesAreRefusedOrGoThroughEveryOperation) {
    const CraftedRate rows[] = {
        {"2,116,800,000 Hz, 8 channels", 2'116'800'000u, 8, 4410, ErrorKind::UnsupportedRate, 0},
        {"2,116,800,000 Hz, 7 channels", 2'116'800'000u, 7, 4410, ErrorKind::UnsupportedRate, 0},
        {"441,000,000 Hz mono", 441'000'000u, 1, 4410, ErrorKind::UnsupportedRate, 0},
        {"the largest int", 2'147'483'647u, 2, 4410, ErrorKind::UnsupportedRate, 0},
        {"just above the range", 768'001, 2, 4410, ErrorKind::UnsupportedRate, 0},
        {"the top of the range", 768'000, 2, 76'800, ErrorKind::None, 48000},
        {"the bottom of the range", 4, 1, 40, ErrorKind::None, 8000},
        {"just below the range", 3, 1, 40, ErrorKind::UnsupportedRate, 0},
        {"1 Hz", 1, 1, 40, ErrorKind::UnsupportedRate, 0},
        {"0 Hz, which FFmpeg refuses itself", 0, 1, 40, ErrorKind::NotDecodable, 0},
    };
    const auto normal = Media("normal.wav");
    ASSERT_TRUE(test::MakeTone(normal, 44100, 2, 1.0));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto crafted = Media("crafted.wav");
        ASSERT_TRUE(test::WriteWav(crafted, row.rate, row.channels, row.frames));
        const bool accepted = row.kind == ErrorKind::None;
        const double seconds = accepted ? static_cast<double>(row.frames) / row.rate : 0.0;

        // Inserted into a normal file: refused with nothing to splice, or converted.
        ScopedTempFolder insertWork("vt-import-insert");
        AudioManage target(insertWork.path());
        AudioInfo info;
        ASSERT_TRUE(target.ImportFile(normal, info));
        target.AdoptImport(info);
        Status prepared;
        {
            ActivityLease lease = target.TakeActivity(Activity::Inserting);
            ASSERT_TRUE(lease);
            JobRunner runner;
            runner.Start([&](std::stop_token stop) {
                prepared = PrepareInsertFile(target, crafted, JobControl{std::move(stop), nullptr});
            });
        }  // joins, then gives the session back
        EXPECT_EQ(prepared.kind(), row.kind) << prepared.message();
        if (row.kind == ErrorKind::UnsupportedRate) {
            EXPECT_NE(prepared.message().find(std::to_string(row.rate) + " Hz"), std::string::npos) << prepared.message();
        }
        EXPECT_EQ(std::filesystem::exists(target.InsertPath()), accepted);
        if (accepted) {
            ASSERT_TRUE(InsertPreparedFile(target, {0.5, 0.5}).status);
            EXPECT_NEAR(target.GetCurrentDuration(), 1.0 + seconds, 0.001);
        }

        // Opened: refused with the history empty, or through export and every edit.
        SetUp();
        const Status imported = Import(crafted);
        EXPECT_EQ(imported.kind(), row.kind) << imported.message();
        if (!accepted) {
            EXPECT_EQ(imported.message(), prepared.message());
            EXPECT_EQ(session_->versionCount(), 0);
            EXPECT_EQ(FileCount(work_.path()), 0u) << "a partial version was left behind";
            continue;
        }
        ExportRequest request = session_->BuildExportRequest(media_->path(), "crafted", 0);
        // Every row exports under one name: a later row's export is written beside, never over.
        std::filesystem::path written;
        const Status exported = session_->ExportToFile(request, {}, &written);
        ASSERT_TRUE(exported) << exported.message();
        EXPECT_EQ(test::Probe(written).rate, row.exportRate);
        const auto decodedFrames = static_cast<double>(test::FfmpegDecode(written).size() / 2);
        EXPECT_NEAR(decodedFrames / row.exportRate, seconds, 2 * 1152.0 / row.exportRate);
        ExpectEveryEditWorks(*session_);
        session_->Close();
    }
}

// Virtual memory of this process, in KiB, from /proc/self/status ("VmSize" or "VmPeak").
long VirtualMemoryKiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

// Inputs that once crashed the import fuzzer, hung it or made it ask for too much memory
// (tests/fuzz/regressions/). Each imports in a child process, whose peak virtual memory
// starts at its size when forked, so a huge allocation shows even when its pages are never
// touched. kind None: the input imports, with `frames` frames.
struct FuzzRegression {
    const char* file;
    ErrorKind kind;
    std::int64_t frames;
};

TEST_F(ImportTest, InputsThatOnceFailedTheFuzzerImportAsBeforeInBoundedMemory) {
    const FuzzRegression rows[] = {
        // A WavPack block header asking for a 1.6 GB block; the rest of the file decodes.
        {"wavpack-huge-block.wv", ErrorKind::None, 2400},
    };
    const std::filesystem::path folder = VT_FUZZ_REGRESSIONS_DIR;
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        ++files;
        const auto name = entry.path().filename().string();
        EXPECT_TRUE(std::any_of(std::begin(rows), std::end(rows), [&](const auto& r) { return name == r.file; }))
            << name << " has no row";
    }
    EXPECT_EQ(files, std::size(rows));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const long before = VirtualMemoryKiB("VmSize");
            AudioInfo info;
            const Status status = session_->ImportFile(folder / row.file, info);
            const long grown = VirtualMemoryKiB("VmPeak") - before;
            if (status.kind() != row.kind) ::_exit(1);
            if (status && info.frames != row.frames) ::_exit(2);
            ::_exit(before > 0 && grown < 512 * 1024 ? 0 : 3);
        }
        int wait = 0;
        ::waitpid(child, &wait, 0);
        ASSERT_TRUE(WIFEXITED(wait)) << "the import crashed";
        EXPECT_EQ(WEXITSTATUS(wait), 0) << "1: another outcome, 2: other frames, 3: over 512 MiB of memory";
        if (row.kind != ErrorKind::None) {
            EXPECT_EQ(FileCount(work_.path()), 0u);
        }
        session_->Close();
    }
}

TEST_F(ImportTest, TruncatedFileImportsWhatDecodes) {
    const auto whole = Media("whole.mp3");
    ASSERT_TRUE(test::MakeTone(whole, 44100, 2, 4));
    const std::string bytes = test::ReadText(whole);
    const auto cut = Media("cut.mp3");
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    ASSERT_TRUE(Import(cut));
    const std::int64_t frames = session_->info().frames;
    EXPECT_GT(frames, 44100);
    EXPECT_LT(frames, 3 * 44100);
    EXPECT_EQ(session_->GetCurrentFrames(), frames);
}

class RecordingProgress : public IProgressHandler {
public:
    void OnProgress(const std::string& path, std::int64_t done, std::int64_t total) override {
        std::lock_guard lock(mutex_);
        reports.push_back({path, done, total});
    }
    void OnProgressEx(const std::string&, std::int64_t, std::int64_t) override { ADD_FAILURE() << "encoder report"; }
    struct Report {
        std::string path;
        std::int64_t done, total;
    };
    std::mutex mutex_;
    std::vector<Report> reports;
};

void ExpectOrderlyProgress(const std::vector<RecordingProgress::Report>& reports, const std::string& path) {
    ASSERT_GE(reports.size(), 2u);
    for (std::size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].path, path);
        if (i > 0) {
            EXPECT_GE(reports[i].done, reports[i - 1].done);
        }
        const bool last = i + 1 == reports.size();
        EXPECT_EQ(reports[i].done == reports[i].total, last) << "report " << i << " of " << reports.size();
    }
}

TEST_F(ImportTest, WorkerReportsProgressPerFrameAndHandsBackTheRecord) {
    const auto file = Media("progress.flac");
    ASSERT_TRUE(test::MakeTone(file, 44100, 2, 3));
    RecordingProgress progress;
    Status imported;
    AudioInfo info;
    {
        ActivityLease lease = session_->TakeActivity(Activity::Importing);
        ASSERT_TRUE(lease);
        JobRunner runner;
        runner.Start([&](std::stop_token stop) {
            imported = session_->ImportFile(lease, file, info, JobControl{std::move(stop), &progress});
        });
    }  // joins, then gives the session back
    ASSERT_TRUE(imported) << imported.message();
    EXPECT_EQ(session_->versionCount(), 0) << "the worker must leave the history to the session's thread";
    session_->AdoptImport(info);
    EXPECT_EQ(session_->versionCount(), 1);
    EXPECT_EQ(session_->info().frames, 3 * 44100);
    ExpectOrderlyProgress(progress.reports, file.string());
    EXPECT_EQ(progress.reports.back().total, 3 * 44100 * 2 * 2);
}

// The import job's lease is taken when it starts and kept until its outcome is handled, so
// nothing else gets in between the end of the decode and the adoption of the file.
TEST_F(ImportTest, TheImportJobHoldsTheSessionUntilItsOutcomeIsHandled) {
    const auto file = Media("held.flac");
    ASSERT_TRUE(test::MakeTone(file, 44100, 1, 0.5));
    ActivityLease lease = session_->TakeActivity(Activity::Importing);
    ASSERT_TRUE(lease);
    Status imported = Status::Fail(ErrorKind::InvalidArgument, "the job did not run");
    AudioInfo info;
    JobRunner runner;
    runner.Start([&](std::stop_token stop) { imported = session_->ImportFile(lease, file, info, JobControl{std::move(stop), nullptr}); });
    EXPECT_EQ(session_->TakeActivity(Activity::Importing).status().kind(), ErrorKind::Busy);
    runner.Join();
    ASSERT_TRUE(imported) << imported.message();
    EXPECT_EQ(session_->activity(), Activity::Importing);
    const Status exported = session_->ExportToFile(session_->BuildExportRequest(Media(""), "held", 0));
    EXPECT_EQ(exported.kind(), ErrorKind::Busy);
    EXPECT_EQ(exported.message(), "an import is running");
    session_->AdoptImport(info);
    EXPECT_EQ(OnCut(*session_, {0.1, 0.2}).status.kind(), ErrorKind::Busy);
    lease.Release();
    EXPECT_FALSE(session_->IsBusy());
    EXPECT_TRUE(OnCut(*session_, {0.1, 0.2}).status);
}

TEST_F(ImportTest, ProgressFallsBackToBytesReadWhenTheDurationIsUnknown) {
    // Written to a pipe, the Matroska file carries no duration.
    const auto file = Media("stream.mkv");
    ASSERT_EQ(test::RunCommand("ffmpeg -nostdin -v error -f lavfi -i sine=duration=2 -f matroska - > " +
                               test::ShellQuote(file.string())), 0);
    RecordingProgress progress;
    ASSERT_TRUE(Import(file, JobControl{{}, &progress}));
    ExpectOrderlyProgress(progress.reports, file.string());
    EXPECT_EQ(progress.reports.back().total, GetFileSize64(file));
}

TEST_F(ImportTest, ARequestedStopEndsTheImportWithoutAVersion) {
    const auto file = Media("stop.wav");
    ASSERT_TRUE(test::MakeTone(file, 44100, 2, 1));
    std::stop_source stop;
    stop.request_stop();
    const Status status = Import(file, JobControl{stop.get_token(), nullptr});
    EXPECT_EQ(status.kind(), ErrorKind::Cancelled);
    EXPECT_EQ(FileCount(work_.path()), 0u);
}

TEST_F(ImportTest, VersionZeroCarriesItsPeakSummary) {
    const auto file = Media("peaks.wav");
    // One second of silence, then one of a loud tone, in stereo.
    ASSERT_TRUE(test::Ffmpeg("-f lavfi -i \"aevalsrc=if(lt(t\\,1)\\,0\\,0.9*sin(2*PI*440*t))|0:s=8000:d=2\" " +
                             test::ShellQuote(file.string())));
    ASSERT_TRUE(Import(file));
    const auto samples = test::ReadPcm(session_->GetVersionPath(0));
    const auto peaks = ReadPeakLevel(session_->GetVersionPath(0), 2, static_cast<std::int64_t>(samples.size()));
    ASSERT_EQ(peaks, test::ExpectedPeaks(samples, 2));
    // Silence first; then the tone in the left channel only, both halves of it.
    EXPECT_EQ(peaks.front(), (PeakPair{0, 0}));
    EXPECT_GT(peaks[peaks.size() - 2].max, 28000);
    EXPECT_LT(peaks[peaks.size() - 2].min, -28000);
    EXPECT_EQ(peaks.back(), (PeakPair{0, 0}));
}

// Where a test puts the start of the second piece.
enum class PieceStart { Spread, FirstPacket, SecondPacket, NearTheEnd, LastPacket };

struct PieceRow {
    const char* name;
    const char* makeArgs;  // ffmpeg arguments after the input; null: made before the table runs
    double seconds;
    PieceStart start;
    int pieces;  // expected: 1 where the format is decoded in one piece
};

// Noise makes the encoders lean on everything a decoder carries from packet to packet (the
// MP3 bit reservoir, overlaps, filter-bank state).
bool MakeNoisyTone(const std::filesystem::path& file, double seconds, const std::string& makeArgs) {
    const std::string tone = "aevalsrc=0.4*sin(2*PI*440*t)+0.3*(random(0)-0.5)|0.4*sin(2*PI*660*t)+0.3*"
                             "(random(1)-0.5):s=44100:d=" + std::to_string(seconds);
    return test::Ffmpeg("-f lavfi -i \"" + tone + "\" " + makeArgs + " " + test::ShellQuote(file.string()));
}

// Byte positions of the audio packets, as the ffmpeg tools' demuxer finds them.
std::vector<std::int64_t> PacketPositions(const std::filesystem::path& file) {
    std::string out;
    test::RunCommand("ffprobe -v error -select_streams a:0 -show_entries packet=pos -of csv=p=0 " +
                     test::ShellQuote(file.string()), &out);
    std::vector<std::int64_t> positions;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line != "N/A") positions.push_back(std::stoll(line));
    }
    return positions;
}

std::vector<std::int64_t> ForcedStarts(const std::filesystem::path& file, PieceStart start) {
    if (start == PieceStart::Spread) return {};
    const std::vector<std::int64_t> packets = PacketPositions(file);
    if (packets.size() < 2) return {};
    switch (start) {
        case PieceStart::FirstPacket: return {packets.front()};
        case PieceStart::SecondPacket: return {packets[1]};
        case PieceStart::NearTheEnd: return {packets[packets.size() * 5 / 6]};
        default: return {packets.back()};
    }
}

// Decoded in pieces side by side, a file gives exactly the bytes and the summary of one
// decoder reading it from the start; formats whose decoders would not join exactly stay in
// one piece.
TEST_F(ImportTest, PiecesDecodedSideBySideEqualTheOneThreadDecodeByteForByte) {
    const double above = kPiecesFromSeconds + 0.5;
    const PieceRow rows[] = {
        {"stereo44k.mp3", "-ac 2 -b:a 192k", above, PieceStart::Spread, 2},
        {"mono48k.mp3", "-ar 48000 -ac 1", above, PieceStart::Spread, 2},
        {"reservoir22k.mp3", "-ar 22050 -ac 1 -b:a 8k", above, PieceStart::Spread, 2},  // main data far back
        {"vbr.mp3", "-ac 2 -q:a 6", above, PieceStart::Spread, 2},
        {"lossless.flac", "-ac 2", above, PieceStart::Spread, 2},
        {"pcm.wav", "-ac 2", above, PieceStart::Spread, 2},
        {"below-threshold.mp3", "-ac 2", kPiecesFromSeconds - 0.5, PieceStart::Spread, 1},
        // Piece 0 empty; a pre-roll shorter than usual; the last piece one packet, end padding included.
        {"first-packet.mp3", "-ac 2", 3, PieceStart::FirstPacket, 2},
        {"second-packet.mp3", "-ac 2", 3, PieceStart::SecondPacket, 2},
        {"last-packet.mp3", "-ac 2", 3, PieceStart::LastPacket, 2},
        {"last-packet.flac", "-ac 2", 3, PieceStart::LastPacket, 2},
        {"layer2.mp2", "-ac 2", above, PieceStart::Spread, 1},
        {"aac.m4a", "-c:a aac -ac 2", above, PieceStart::Spread, 1},
        {"dolby.ac3", "-ac 2", above, PieceStart::Spread, 1},
        {"forced-layer2.mp2", "-ac 2", 3, PieceStart::SecondPacket, 1},
        {"mp3-in-matroska.mka", "-c:a libmp3lame -ac 2", 3, PieceStart::SecondPacket, 1},
        // Stereo, mono, stereo: the mono frames are left out, so the last piece's place, counted
        // from the packets before it, is wrong; the pieces are dropped for one decode.
        {"stereo-mono-stereo.mp3", nullptr, 0, PieceStart::NearTheEnd, 1},
    };
    const std::string parts[] = {"stereo.mp3", "mono.mp3"};
    ASSERT_TRUE(MakeNoisyTone(Media(parts[0]), 2, "-ac 2"));
    ASSERT_TRUE(MakeNoisyTone(Media(parts[1]), 2, "-ac 1"));
    ASSERT_EQ(test::RunCommand("cd " + test::ShellQuote(media_->path().string()) +
                               " && cat stereo.mp3 mono.mp3 stereo.mp3 > stereo-mono-stereo.mp3"), 0);
    AudioCodec codec;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto file = Media(row.name);
        if (row.makeArgs) {
            ASSERT_TRUE(MakeNoisyTone(file, row.seconds, row.makeArgs));
        }
        const auto whole = work_.path() / "whole.pcm";
        const auto pieces = work_.path() / "pieces.pcm";
        DecodeOptions oneThread;
        oneThread.workers = 1;
        const DecodeResult one = codec.Decode(file, whole, {}, oneThread);
        ASSERT_TRUE(one.status) << one.status.message();
        ASSERT_EQ(one.pieces, 1);

        DecodeOptions inPieces;
        inPieces.workers = 2;
        inPieces.pieceStarts = ForcedStarts(file, row.start);
        ASSERT_EQ(inPieces.pieceStarts.empty(), row.start == PieceStart::Spread);
        RecordingProgress progress;
        const DecodeResult split = codec.Decode(file, pieces, JobControl{{}, &progress}, inPieces);
        ASSERT_TRUE(split.status) << split.status.message();
        EXPECT_EQ(split.pieces, row.pieces);
        EXPECT_EQ(split.frames, one.frames);
        EXPECT_TRUE(test::ReadText(pieces) == test::ReadText(whole)) << "the pieces differ from the whole";
        EXPECT_TRUE(test::ReadText(PeakPathFor(pieces)) == test::ReadText(PeakPathFor(whole))) << "summaries differ";
        // ... and describes the file written, length included: a reader takes it as it is.
        const auto decoded = test::ReadPcm(pieces);
        EXPECT_TRUE(ReadPeakLevel(pieces, split.channels, static_cast<std::int64_t>(decoded.size())) ==
                    test::ExpectedPeaks(decoded, split.channels))
            << "the summary does not describe the version";
        // The ffmpeg tool converts frames whose channel count changed; the editor leaves them out.
        if (row.makeArgs) {
            EXPECT_TRUE(test::ReadPcm(pieces) == test::FfmpegDecode(file)) << "samples differ from ffmpeg's";
        }
        ExpectOrderlyProgress(progress.reports, file.string());
        for (const auto& f : {whole, pieces}) {
            std::filesystem::remove(f);
            std::filesystem::remove(PeakPathFor(f));
        }
    }
    EXPECT_EQ(FileCount(work_.path()), 0u);
}

// Asks for a stop from within the progress reports, which come from every piece's thread.
class StopAfterReports : public IProgressHandler {
public:
    explicit StopAfterReports(int reports) : left_(reports) {}
    void OnProgress(const std::string&, std::int64_t, std::int64_t) override {
        if (--left_ == 0) stop.request_stop();
    }
    void OnProgressEx(const std::string&, std::int64_t, std::int64_t) override {}
    std::stop_source stop;

private:
    std::atomic<int> left_;
};

struct PieceFailure {
    const char* name;
    std::function<void()> arm;  // sets the fault up; undone after the import
    int stopAfterReports;       // 0: no stop
    ErrorKind kind;
};

// A failure in any piece, or a stop, ends the whole import: the failing piece stops the other,
// its failure is the one reported, and no version or partial file is left.
TEST_F(ImportTest, AnImportInPiecesThatFailsLeavesNoVersion) {
    const auto file = Media("failing-pieces.wav");
    ASSERT_TRUE(test::MakeTone(file, 44100, 2, kPiecesFromSeconds + 10));  // two 2 MiB blocks per piece at least
    const test::ScopedEnv twoPieces("VELLUMTONE_IMPORT_THREADS", "2");
    const PieceFailure rows[] = {
        {"stop at the first frame", {}, 1, ErrorKind::Cancelled},
        {"stop with both pieces under way", {}, 300, ErrorKind::Cancelled},
        {"the first write fails", [] { write_faults::FailNthWrite(1); }, 0, ErrorKind::WriteFailed},
        {"a later write fails", [] { write_faults::FailNthWrite(3); }, 0, ErrorKind::WriteFailed},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StopAfterReports stopper(row.stopAfterReports);
        if (row.arm) row.arm();
        const Status status = Import(file, JobControl{stopper.stop.get_token(), row.stopAfterReports ? &stopper : nullptr});
        const long injected = write_faults::FailuresInjected();
        write_faults::Disarm();
        EXPECT_EQ(status.kind(), row.kind) << status.message();
        if (row.kind == ErrorKind::WriteFailed) {
            EXPECT_EQ(injected, 1);
        }
        EXPECT_EQ(session_->versionCount(), 0);
        EXPECT_EQ(FileCount(work_.path()), 0u) << "a partial version was left behind";
    }
    // Undisturbed, the same import goes through in pieces.
    EXPECT_TRUE(Import(file));
}

// Changes the file being decoded at the decode's first progress report, once.
class ChangeOnFirstReport : public IProgressHandler {
public:
    explicit ChangeOnFirstReport(std::function<void()> change) : change_(std::move(change)) {}
    void OnProgress(const std::string&, std::int64_t, std::int64_t) override {
        std::call_once(once_, change_);
    }
    void OnProgressEx(const std::string&, std::int64_t, std::int64_t) override {}

private:
    std::function<void()> change_;
    std::once_flag once_;
};

// A source cut short or written while it is read (its size or modification time changes) is
// not imported short: the import, and the decode of a file to insert, fail with their own
// cause and keep nothing.
TEST_F(ImportTest, ASourceChangedWhileItIsReadIsRefusedAndNothingKept) {
    namespace fs = std::filesystem;
    const auto master = Media("changing-master.wav");
    ASSERT_TRUE(test::MakeTone(master, 44100, 2, 20.0));
    const auto file = Media("changing.wav");
    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"cut short", [&] { ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(fs::file_size(master) / 3)), 0); }},
        {"rewritten at the same size",
         [&] {
             const timespec later[2] = {{0, UTIME_OMIT}, {std::time(nullptr) + 100, 0}};
             ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), later, 0), 0);
         }},
    };
    for (const bool insert : {false, true}) {
        for (const Change& change : changes) {
            SCOPED_TRACE(std::string(insert ? "insert, " : "import, ") + change.name);
            fs::copy_file(master, file, fs::copy_options::overwrite_existing);
            session_->Close();
            if (insert) {
                ASSERT_TRUE(Import(Media("changing-master.wav")));
            }
            const auto before = test::Snapshot(work_.path());
            ChangeOnFirstReport progress(change.apply);
            Status status;
            if (insert) {
                status = PrepareInsertFile(*session_, file, JobControl{{}, &progress});
            } else {
                AudioInfo info;
                status = session_->ImportFile(file, info, JobControl{{}, &progress});
            }
            EXPECT_EQ(status.kind(), ErrorKind::SourceChanged) << status.message();
            EXPECT_NE(status.message().find("changed while it was read"), std::string::npos) << status.message();
            EXPECT_EQ(session_->versionCount(), insert ? 1 : 0);
            EXPECT_TRUE(test::Snapshot(work_.path()) == before) << "a partial file was kept";
        }
    }
}

}  // namespace
}  // namespace vt
