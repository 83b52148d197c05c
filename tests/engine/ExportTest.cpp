#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <vector>

#include "engine/AudioManage.h"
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
        EXPECT_FALSE(session_.exporting());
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

TEST_F(ExportTest, RefusedWhileAnotherExportRuns) {
    const ExportRequest request = session_.BuildExportRequest(out_, "My", std::time(nullptr));
    session_.SetExporting(true);
    EXPECT_EQ(session_.ExportToFile(request).kind(), ErrorKind::Busy);
    EXPECT_TRUE(session_.exporting());
    EXPECT_FALSE(fs::exists(request.outputPath));
    session_.SetExporting(false);
}

TEST_F(ExportTest, FailedExportReleasesTheSessionAndLeavesNothing) {
    const ExportRequest request = session_.BuildExportRequest(folder_.path() / "missing", "My", std::time(nullptr));
    EXPECT_EQ(session_.ExportToFile(request).kind(), ErrorKind::WriteFailed);
    EXPECT_FALSE(session_.exporting());
    EXPECT_FALSE(fs::exists(request.outputPath.parent_path()));
}

}  // namespace
}  // namespace vt
