/*
 * Drives a session's undo history through commits, undo, redo, return to source and close, then
 * checks the version count, the history index, the files on disk and the reports an observer
 * received. The fixture adopts a raw version 0, and its edits commit versions filled with one
 * sample value, so reading the first sample back tells which version is current. Edits number
 * their versions from the current index, which is why tests step back before committing to reach
 * the redo versions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/AudioManage.h"
#include "engine/PcmFileWriter.h"
#include "tests/support/RawVersion.h"
#include "tests/support/TestSupport.h"

namespace vt {
namespace {

// Keeps the reports in the order they came, so a test can compare whole sequences. Reset only
// counts and leaves both lists as they are.
class CountingHistory : public IHistoryObserver {
public:
    void VersionAdded(int n) override { added.push_back(n); }
    void VersionsDiscarded(int from) override { discarded.push_back(from); }
    void Reset() override { ++resets; }
    std::vector<int> added;
    std::vector<int> discarded;
    int resets = 0;
};

// A session over a stereo 1,000 Hz working file of `frames` frames whose samples count up,
// with versions written straight through the session's commit.
class HistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        Write(session_.GetVersionPath(0), 0, 1000);
        test::AdoptRawVersion(session_, 1000, 2, 1000);
        // Attached after the adoption, so the lists and the reset count cover only what the test
        // itself does.
        session_.SetHistoryObserver(&history_);
    }

    void Write(const std::filesystem::path& path, std::int16_t first, int frames) {
        std::vector<std::int16_t> samples;
        for (int i = 0; i < frames * 2; ++i) samples.push_back(static_cast<std::int16_t>(first + i));
        ASSERT_TRUE(test::WritePcm(path, samples));
    }

    // An "edit" whose version holds `frames` frames starting at sample value `mark`.
    void Edit(std::int16_t mark, int frames = 10) {
        // A failed ASSERT in this helper returns from the helper alone; the test body goes on.
        PcmFileWriter writer;
        ASSERT_TRUE(writer.Open(session_.NextVersionPath(), 2));
        std::vector<std::int16_t> samples(static_cast<std::size_t>(frames) * 2, mark);
        // The length is in samples, not frames: 10 stereo frames are 20 samples.
        writer.Append(samples.data(), samples.size());
        ASSERT_TRUE(session_.CommitVersion(writer));
    }

    std::int16_t CurrentMark() { return test::ReadPcm(session_.GetCurrentVersionPath()).at(0); }

    ScopedTempFolder work_{"vt-history"};
    // Declared after work_, so the folder exists before the session is built and outlives it.
    AudioManage session_{work_.path()};
    CountingHistory history_;
};

TEST_F(HistoryTest, UndoThenANewEditReplacesTheRedoVersion) {
    Edit(1);
    ASSERT_TRUE(session_.Undo());
    Edit(2);
    EXPECT_EQ(session_.versionCount(), 2);
    EXPECT_EQ(session_.historyIndex(), 1);
    EXPECT_EQ(CurrentMark(), 2);
    EXPECT_FALSE(session_.Redo());
    EXPECT_EQ(history_.discarded, (std::vector<int>{1}));
    // Both edits are version 1: the undo went back to 0, so the second took the number of the one
    // it replaced.
    EXPECT_EQ(history_.added, (std::vector<int>{1, 1}));
}

TEST_F(HistoryTest, NewEditDiscardsEveryRedoVersionAndItsFiles) {
    Edit(1);
    Edit(2);
    Edit(3);
    session_.ReturnToSource();
    ASSERT_TRUE(session_.Redo());
    // Versions 0 to 3 exist and the index is 1, so this edit drops 2 and 3 and becomes the new 2,
    // leaving three versions.
    Edit(9);
    EXPECT_EQ(session_.versionCount(), 3);
    EXPECT_EQ(session_.historyIndex(), 2);
    EXPECT_EQ(CurrentMark(), 9);
    EXPECT_FALSE(std::filesystem::exists(session_.GetVersionPath(3)));
    EXPECT_FALSE(std::filesystem::exists(work_.path() / "3.peaks"));
    EXPECT_EQ(history_.discarded, (std::vector<int>{2})) << "versions 2 and 3 go in one report";
}

TEST_F(HistoryTest, ReturnToSourceThenRedoWalksFromTheFirstEdit) {
    Edit(1);
    Edit(2);
    session_.ReturnToSource();
    EXPECT_EQ(session_.historyIndex(), 0);
    ASSERT_TRUE(session_.Redo());
    EXPECT_EQ(session_.historyIndex(), 1);
    EXPECT_EQ(CurrentMark(), 1);
}

TEST_F(HistoryTest, LimitsAndTheBusyGuard) {
    EXPECT_FALSE(session_.Undo());
    EXPECT_FALSE(session_.Redo());
    Edit(1);
    EXPECT_FALSE(session_.Redo());
    ActivityLease exporting = session_.TakeActivity(Activity::Exporting);
    EXPECT_FALSE(session_.Undo());
    EXPECT_FALSE(session_.Close());
    session_.ReturnToSource();  // no guard
    EXPECT_EQ(session_.historyIndex(), 0);
    // Version 1 is there to redo, so only the lease can be the cause of this refusal; after the
    // release the same call succeeds.
    EXPECT_FALSE(session_.Redo());
    EXPECT_EQ(session_.activity(), Activity::Exporting);
    exporting.Release();
    EXPECT_TRUE(session_.Redo());
}

TEST_F(HistoryTest, CloseDeletesTheWorkingFilesAndEmptiesTheHistory) {
    Edit(1);
    std::filesystem::create_directory(work_.path() / "keep");
    ASSERT_TRUE(session_.Close());
    EXPECT_EQ(session_.versionCount(), 0);
    EXPECT_EQ(session_.historyIndex(), 0);
    EXPECT_EQ(history_.resets, 1);
    EXPECT_FALSE(std::filesystem::exists(session_.GetVersionPath(0)));
    EXPECT_FALSE(std::filesystem::exists(session_.GetVersionPath(1)));
    EXPECT_TRUE(std::filesystem::exists(work_.path() / "keep"));
}

TEST_F(HistoryTest, FailedCommitLeavesTheHistoryAlone) {
    Edit(1);
    Edit(2);
    // The index is now 1, so the next commit aims at the name of version 2, which is still held
    // for redo.
    ASSERT_TRUE(session_.Undo());
    // The rename onto the version's name fails: a folder stands there.
    std::filesystem::remove(session_.NextVersionPath());
    // The inner folder keeps the outer one from being empty, so a plain remove cannot clear the
    // way for the rename either.
    std::filesystem::create_directories(session_.NextVersionPath() / "blocker");
    PcmFileWriter writer;
    ASSERT_TRUE(writer.Open(session_.NextVersionPath(), 2));
    const std::int16_t samples[4] = {7, 7, 7, 7};
    writer.Append(samples, 4);
    EXPECT_FALSE(session_.CommitVersion(writer));
    EXPECT_EQ(session_.historyIndex(), 1);
    EXPECT_EQ(session_.versionCount(), 3);
    EXPECT_EQ(CurrentMark(), 1);
    EXPECT_EQ(history_.added, (std::vector<int>{1, 2}));
    // A discard must not be reported for a commit that failed, or the observer would drop a
    // version the history still counts.
    EXPECT_TRUE(history_.discarded.empty());
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(work_.path())) files += entry.is_regular_file();
    EXPECT_EQ(files, 4u) << "0.pcm, 1.pcm and the summaries of 1 and 2; no partial file";
}

// Times are in seconds, expected bounds in frames.
struct RangeRow {
    const char* what;
    double start, end;
    std::int64_t expectStart, expectEnd;
};

TEST_F(HistoryTest, EditRangeClampsAndKeepsWholeFrames) {
    // 1,000 frames of stereo at 1,000 Hz: one second, 2,000 samples. The span is in frames.
    const RangeRow rows[] = {
        {"inside", 0.25, 0.5, 250, 500},
        {"click gives an empty span at the click", 0.3, 0.3, 300, 300},
        {"end past the audio is clamped", 0.5, 7.0, 500, 1000},
        {"start past the audio is an empty span at the end", 3.0, 4.0, 1000, 1000},
        {"negative start begins at zero", -1.0, 0.1, 0, 100},
        // Every time goes to its nearest frame, halves away from zero, at any channel count.
        {"half a frame rounds up to the next frame", 0.0005, 0.0015, 1, 2},
        {"a time inside a frame goes to the nearest frame", 0.0006, 0.0014, 1, 1},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(session_.GetEditRange(row.start, row.end), (FrameSpan{row.expectStart, row.expectEnd})) << row.what;
    }
    EXPECT_DOUBLE_EQ(session_.GetCurrentDuration(), 1.0);
}

}  // namespace
}  // namespace vt
