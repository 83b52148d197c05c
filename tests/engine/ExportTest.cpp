#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <future>
#include <thread>
#include <filesystem>
#include <vector>

#include "base/WriteFaults.h"
#include "engine/AudioManage.h"
#include "engine/ClipboardEdits.h"
#include "engine/PcmFileWriter.h"
#include "tests/support/TestSupport.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

class ExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        source_ = folder_.path() / "My.Song.wav";
        ASSERT_TRUE(test::MakeTone(source_, 44100, 2, 2.0));
        AudioInfo info;
        const Status imported = session_.ImportFile(source_, info);
        ASSERT_TRUE(imported.ok()) << imported.message();
        session_.AdoptImport(info);
        fs::create_directory(out_);
    }

    // Exports the current version and returns its decoded frame count.
    std::size_t ExportFrames(std::time_t when) {
        const ExportRequest request = session_.BuildExportRequest(out_, "My", when);
        const Status status = session_.ExportToFile(request);
        EXPECT_TRUE(status.ok()) << status.message();
        EXPECT_FALSE(session_.IsBusy());
        return test::FfmpegDecode(request.outputPath).size() / 2;
    }

    ScopedTempFolder folder_{"vt-export"};
    ScopedTempFolder work_{"vt-export-work"};
    AudioManage session_{work_.path()};
    fs::path source_;
    fs::path out_ = folder_.path() / "out";
};

TEST_F(ExportTest, ExportsTheVersionTheHistoryPointsTo) {
    // Version 1: the first half second of the source.
    const auto source = test::ReadPcm(session_.GetCurrentVersionPath());
    PcmFileWriter writer;
    ASSERT_TRUE(writer.Open(session_.NextVersionPath(), 2).ok());
    ASSERT_TRUE(writer.Append(source.data(), 44100));
    ASSERT_TRUE(session_.CommitVersion(writer).ok());

    EXPECT_NEAR(static_cast<double>(ExportFrames(1000)), 22050.0, 1152.0);
    ASSERT_TRUE(session_.Undo());
    EXPECT_NEAR(static_cast<double>(ExportFrames(1001)), 88200.0, 1152.0);
    EXPECT_EQ(std::distance(fs::directory_iterator(out_), fs::directory_iterator()), 2);
}

// An export never replaces a file: a user's own file bearing the name and an export of the
// same second both stay, the later exports take the next counters, and the path handed back
// is the one written. A name too long for the file system is cut to fit.
TEST_F(ExportTest, ATakenNameGetsTheNextCounterAndNothingIsReplaced) {
    const ExportRequest request = session_.BuildExportRequest(out_, "My", 1000);
    std::ofstream(request.outputPath) << "the user's own file";
    std::vector<fs::path> written;
    for (int i = 0; i < 2; ++i) {
        fs::path path;
        ASSERT_TRUE(session_.ExportToFile(request, {}, &path));
        written.push_back(path);
    }
    const std::string stem = request.outputPath.stem().string();
    EXPECT_EQ(written, (std::vector<fs::path>{out_ / (stem + "-2.mp3"), out_ / (stem + "-3.mp3")}));
    EXPECT_EQ(test::ReadText(request.outputPath), "the user's own file");
    for (const fs::path& path : written) EXPECT_NEAR(static_cast<double>(test::FfmpegDecode(path).size() / 2), 88200.0, 1152.0);

    // A source name of 251 bytes: the export's name fits the folder's file system.
    fs::path longName;
    ASSERT_TRUE(session_.ExportToFile(session_.BuildExportRequest(out_, std::string(251, 'x'), 1000), {}, &longName));
    EXPECT_TRUE(fs::exists(longName));
    EXPECT_EQ(longName.filename().string().size(), 255u);
    EXPECT_EQ(std::distance(fs::directory_iterator(out_), fs::directory_iterator()), 4);
}

// Where the file system has no unnamed files the export is written under a hidden name first;
// a final name of 250 or 255 bytes leaves no room for that name's additions, yet the export
// keeps its name whole and nothing else is left in the folder.
TEST_F(ExportTest, ALongNameIsKeptWholeWithoutUnnamedFiles) {
    // A stem of 226 bytes gives a name of 250 with the stamp and extension; one of 251 is cut
    // to a name of 255.
    for (const auto& [stemBytes, nameBytes] : {std::pair{226u, 250u}, std::pair{251u, 255u}}) {
        SCOPED_TRACE(stemBytes);
        fs::remove_all(out_);
        fs::create_directory(out_);
        const ExportRequest request = session_.BuildExportRequest(out_, std::string(stemBytes, 'x'), 1000);
        ASSERT_EQ(request.outputPath.filename().string().size(), nameBytes);
        write_faults::RefuseUnnamedFiles();
        fs::path written;
        const Status status = session_.ExportToFile(request, {}, &written);
        write_faults::Disarm();
        ASSERT_TRUE(status.ok()) << status.message();
        EXPECT_EQ(written, request.outputPath);
        EXPECT_NEAR(static_cast<double>(test::FfmpegDecode(written).size() / 2), 88200.0, 1152.0);
        EXPECT_EQ(std::distance(fs::directory_iterator(out_), fs::directory_iterator()), 1);
    }
}

// Audio of no length (everything deleted) is refused, and no file is written.
TEST_F(ExportTest, EmptyAudioIsRefusedAndWritesNothing) {
    ASSERT_TRUE(OnDelete(session_, {0.0, 2.0}).status);
    ASSERT_EQ(session_.GetCurrentFrames(), 0);
    const Status status = session_.ExportToFile(session_.BuildExportRequest(out_, "My", 1000));
    EXPECT_EQ(status.kind(), ErrorKind::NoAudio) << status.message();
    EXPECT_FALSE(session_.IsBusy());
    EXPECT_TRUE(fs::is_empty(out_));
}

TEST_F(ExportTest, RefusedWhileAnotherExportRuns) {
    const ExportRequest request = session_.BuildExportRequest(out_, "My", std::time(nullptr));
    const ActivityLease exporting = session_.TakeActivity(Activity::Exporting);
    EXPECT_EQ(session_.ExportToFile(request).kind(), ErrorKind::Busy);
    EXPECT_EQ(session_.activity(), Activity::Exporting);
    EXPECT_FALSE(fs::exists(request.outputPath));
}

TEST_F(ExportTest, FailedExportReleasesTheSessionAndLeavesNothing) {
    const ExportRequest request = session_.BuildExportRequest(folder_.path() / "missing", "My", std::time(nullptr));
    EXPECT_EQ(session_.ExportToFile(request).kind(), ErrorKind::WriteFailed);
    EXPECT_FALSE(session_.IsBusy());
    EXPECT_FALSE(fs::exists(request.outputPath.parent_path()));
}

// Stops the export at its first progress report until the test lets it go on.
class GateProgress : public IProgressHandler {
public:
    void OnProgress(const std::string&, std::int64_t, std::int64_t) override {}
    void OnProgressEx(const std::string&, std::int64_t, std::int64_t) override {
        if (first_) {
            first_ = false;
            reached.set_value();
            release.get_future().wait();
        }
    }
    std::promise<void> reached;
    std::promise<void> release;

private:
    bool first_ = true;  // touched by the export thread only
};

// The editor exports on a worker thread while its own thread goes on: for the whole export
// the session is busy, and edits, undo and a second export are refused.
TEST_F(ExportTest, ExportOnAWorkerThreadHoldsTheSessionBusyUntilItEnds) {
    GateProgress gate;
    const ExportRequest request = session_.BuildExportRequest(out_, "My", 1000);
    Status exported;
    std::thread worker([&] { exported = session_.ExportToFile(request, JobControl{{}, &gate}); });
    gate.reached.get_future().wait();
    EXPECT_TRUE(session_.IsBusy());
    EXPECT_EQ(session_.ExportToFile(session_.BuildExportRequest(out_, "My", 1001)).kind(), ErrorKind::Busy);
    EXPECT_EQ(OnCut(session_, {0.0, 1.0}).status.kind(), ErrorKind::Busy);
    EXPECT_EQ(session_.versionCount(), 1);
    gate.release.set_value();
    worker.join();
    EXPECT_TRUE(exported.ok()) << exported.message();
    EXPECT_FALSE(session_.IsBusy());
    EXPECT_EQ(std::distance(fs::directory_iterator(out_), fs::directory_iterator()), 1);
    EXPECT_TRUE(OnCut(session_, {0.0, 1.0}).status);
}

}  // namespace
}  // namespace vt
