#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "base/WriteFaults.h"
#include "codec/PcmConvert.h"
#include "engine/ClipboardEdits.h"
#include "engine/Effects.h"
#include "engine/InsertFileJob.h"
#include "tests/engine/EditFixture.h"
#include "tests/engine/OnJobThread.h"
#include "tests/support/AllocationFaults.h"

namespace vt {
namespace {

using test::Join;
using test::Loud;
using test::Samples;

class EditFailureTest : public test::EditFixture {
protected:
    // One second of 44,100 Hz stereo with 0.2 s of silence in the middle (176,400 bytes), a
    // redo version, a clipboard and a prepared insert file.
    void SetUp() override {
        Open(44100, 2, Join(Loud(0, 70560), Samples(35280, 0), Loud(105840, 70560)));
        ASSERT_TRUE(OnFadeOut(session_, {0.9, 1.0}).status);
        ASSERT_TRUE(session_.Undo());
        ASSERT_TRUE(OnCopy(session_, {0.0, 0.5}).status);
        ASSERT_TRUE(test::WritePcm(session_.InsertPath(), Loud(0, 44100)));
    }
};

struct FailureRow {
    const char* name;
    std::function<EditResult(AudioManage&)> edit;
};

const FailureRow kEveryEdit[] = {
    {"copy", [](AudioManage& s) { return OnCopy(s, {0, 1}); }},
    {"cut", [](AudioManage& s) { return OnCut(s, {0.2, 0.3}); }},
    {"delete", [](AudioManage& s) { return OnDelete(s, {0.2, 0.3}); }},
    {"paste", [](AudioManage& s) { return OnPaste(s, {0.5, 0.5}); }},
    {"silence", [](AudioManage& s) { return InsertSilence(s, {0.5, 0.5}, 1.0); }},
    {"insert file", [](AudioManage& s) { return InsertPreparedFile(s, {0.5, 0.5}); }},
    {"fade in", [](AudioManage& s) { return OnFadeIn(s, {0, 1}); }},
    {"fade out", [](AudioManage& s) { return OnFadeOut(s, {0, 1}); }},
    {"remove silence", [](AudioManage& s) { return RemoveSilence(s, {0, 1}); }},
};

// Each edit runs in a child process whose files may not grow past 120,000 bytes, smaller
// than what any of them writes: the disk is full in the middle of the edit.
TEST_F(EditFailureTest, FullDiskDuringAnEditChangesNothing) {
    const auto& rows = kEveryEdit;
    const auto before = test::Snapshot(work_.path());
    ASSERT_EQ(before.size(), 6u) << "0 and 1 with summaries, the clipboard and the insert file";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{120'000, 120'000};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            const EditResult result = row.edit(session_);
            const bool reported = result.status.kind() == ErrorKind::WriteFailed && !result.newVersion;
            const bool historyKept = session_.historyIndex() == 0 && session_.versionCount() == 2;
            ::_exit(reported ? (historyKept ? 0 : 2) : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no write error reported, 2: the history moved";
        EXPECT_TRUE(test::Snapshot(work_.path()) == before) << "a file changed, appeared or was left behind";
    }
}

// A file system of its own for one test: a tmpfs mounted over a private folder (needs root,
// as in CI), resizable to leave exactly as much room as a test wants.
class SmallDisk {
public:
    SmallDisk() {
        if (::mount("tmpfs", folder_.path().c_str(), "tmpfs", 0, "size=8m") == 0) mounted_ = true;
        else why_ = std::strerror(errno);
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(folder_.path().c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    const std::filesystem::path& path() const { return folder_.path(); }

    // Shrinks the disk to what it holds now and `freeBytes` more.
    bool LeaveFree(std::int64_t freeBytes) {
        struct statvfs st {};
        if (::statvfs(path().c_str(), &st) != 0) return false;
        const auto used = static_cast<std::int64_t>((st.f_blocks - st.f_bfree) * st.f_frsize);
        const std::string size = "size=" + std::to_string(used + freeBytes);
        return ::mount("tmpfs", path().c_str(), "tmpfs", MS_REMOUNT, size.c_str()) == 0;
    }

private:
    ScopedTempFolder folder_{"vt-small-disk"};
    bool mounted_ = false;
    std::string why_;
};

class DroppedVersions : public IHistoryObserver {
public:
    void VersionAdded(int) override {}
    void VersionsDiscarded(int from) override { discarded.push_back(from); }
    void Reset() override {}
    std::vector<int> discarded;
};

// After undoing three edits the disk has room for half a version: a new edit discards the
// three redo versions (and their pictures), which it would discard anyway, and is written.
TEST(FullDiskAfterUndoTest, NewEditDiscardsTheRedoVersionsToMakeRoom) {
    SmallDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs (needs root): " << disk.why();
    AudioManage session(disk.path());
    DroppedVersions dropped;
    session.SetHistoryObserver(&dropped);
    const Samples original = Loud(0, 88200);  // one second of 44,100 Hz stereo
    {
        PcmFileWriter writer;
        ASSERT_TRUE(writer.Open(session.GetVersionPath(0), 2));
        writer.Append(original.data(), original.size());
        ASSERT_TRUE(writer.Commit());
    }
    test::AdoptRawVersion(session, 44100, 2, 44100);
    for (int edit = 0; edit < 3; ++edit) ASSERT_TRUE(OnFadeOut(session, {0.0, 1.0}).status);
    for (int edit = 0; edit < 3; ++edit) ASSERT_TRUE(session.Undo());
    ASSERT_TRUE(disk.LeaveFree(88200));

    const EditResult result = OnFadeIn(session, {0.0, 1.0});
    ASSERT_TRUE(result.status) << result.status.message();
    EXPECT_TRUE(result.newVersion);
    EXPECT_EQ(session.historyIndex(), 1);
    EXPECT_EQ(session.versionCount(), 2);
    EXPECT_EQ(dropped.discarded, (std::vector<int>{1})) << "the three redo versions go in one report";
    Samples faded = original;
    FadeInSamples(faded.data(), faded.size(), 0, static_cast<std::int64_t>(faded.size()));
    EXPECT_TRUE(test::ReadPcm(session.GetCurrentVersionPath()) == faded);
    EXPECT_TRUE(test::ReadPcm(session.GetVersionPath(0)) == original);
    for (const int gone : {2, 3}) EXPECT_FALSE(std::filesystem::exists(session.GetVersionPath(gone)));
}

class CountedJournalFailures : public IJournalListener {
public:
    void OnJournalNotWritten(const Status&) override { ++reports; }
    int reports = 0;
};

// With the disk full an undo is still recorded: the journal is rewritten in place and needs no
// new room. A journal that cannot be written at all is reported, once for a run of failures.
TEST(FullDiskJournalTest, UndoOnAFullDiskIsRecordedAndAnUnwritableJournalIsReportedOnce) {
    SmallDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs (needs root): " << disk.why();
    AudioManage session(disk.path());
    session.KeepJournal();
    CountedJournalFailures failures;
    session.SetJournalListener(&failures);
    {
        PcmFileWriter writer;
        ASSERT_TRUE(writer.Open(session.GetVersionPath(0), 2));
        const Samples original = Loud(0, 88200);
        writer.Append(original.data(), original.size());
        ASSERT_TRUE(writer.Commit());
    }
    test::AdoptRawVersion(session, 44100, 2, 44100);
    ASSERT_TRUE(OnFadeOut(session, {0.0, 1.0}).status);
    session.WaitForDurability();
    ASSERT_TRUE(disk.LeaveFree(0));

    const auto journalIndex = [&] {
        const std::optional<JournalRecord> record = ReadJournal(disk.path());
        return record ? record->historyIndex : -1;
    };
    ASSERT_TRUE(session.Undo());
    EXPECT_EQ(journalIndex(), 0);
    ASSERT_TRUE(session.Redo());
    EXPECT_EQ(journalIndex(), 1);
    EXPECT_EQ(failures.reports, 0);

    write_faults::FailNthWrite(1);
    ASSERT_TRUE(session.Undo());
    EXPECT_EQ(failures.reports, 1);
    EXPECT_EQ(journalIndex(), 1) << "the failed write tore the record it did not replace";
    write_faults::FailNthWrite(1);
    ASSERT_TRUE(session.Redo());
    EXPECT_EQ(failures.reports, 1) << "a second failure in a row was reported again";
    write_faults::Disarm();
    ASSERT_TRUE(session.Undo());
    EXPECT_EQ(journalIndex(), 0);
    write_faults::FailNthWrite(1);
    ASSERT_TRUE(session.Redo());
    write_faults::Disarm();
    EXPECT_EQ(failures.reports, 2) << "a failure after a good write went unreported";
}

// Every allocation of 64 KiB or more fails, so the first work buffer of each edit cannot be
// had: the edit reports it and changes nothing (the exception once ended the program).
TEST_F(EditFailureTest, RunningOutOfMemoryDuringAnEditChangesNothing) {
    const auto before = test::Snapshot(work_.path());
    for (const auto& row : kEveryEdit) {
        SCOPED_TRACE(row.name);
        EditResult result;
        {
            test::FailLargeAllocations fail(64u << 10);
            result = row.edit(session_);
        }
        EXPECT_EQ(result.status.kind(), ErrorKind::OutOfMemory) << result.status.message();
        EXPECT_FALSE(result.newVersion);
        EXPECT_EQ(session_.historyIndex(), 0);
        EXPECT_EQ(session_.versionCount(), 2);
        EXPECT_TRUE(test::Snapshot(work_.path()) == before) << "a file changed, appeared or was left behind";
    }
}

struct JobRow {
    const char* name;
    std::function<Status()> run;
};

// The same for the import (on its worker thread too), the insert-file job, the conversion
// and the export: a failure with a cause, no partial file, never an exception out of a
// thread or the engine.
TEST_F(EditFailureTest, RunningOutOfMemoryInAJobIsAFailureThatLeavesNoFile) {
    ScopedTempFolder media("vt-oom-media");
    const auto source = media.path() / "tone.wav";
    ASSERT_TRUE(test::MakeTone(source, 22050, 1, 1.0));
    ScopedTempFolder other("vt-oom-import");
    AudioManage fresh(other.path());
    const auto exportFolder = other.path() / "export";
    std::filesystem::create_directory(exportFolder);

    const JobRow rows[] = {
        {"import", [&] { AudioInfo info; return fresh.ImportFile(source, info); }},
        {"import worker",
         [&] {
             ActivityLease lease = fresh.TakeActivity(Activity::Importing);
             EXPECT_TRUE(lease);
             AudioInfo info;
             return test::OnJobThread([&](JobControl job) { return fresh.ImportFile(lease, source, info, std::move(job)); });
         }},
        {"conversion",
         [&] {
             return ConvertPcmFile(session_.InsertPath(), {44100, 2}, other.path() / "converted.pcm", {22050, 1});
         }},
        {"export", [&] { return session_.ExportToFile(session_.BuildExportRequest(exportFolder, "oom", 0)); }},
        // Last: a failed insert job removes the prepared insert file, as it should.
        {"insert-file job",
         [&] {
             ActivityLease lease = session_.TakeActivity(Activity::Inserting);
             if (!lease) return lease.status();
             return test::OnJobThread([&](JobControl job) { return PrepareInsertFile(session_, source, std::move(job)); });
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Status status;
        {
            test::FailLargeAllocations fail(64u << 10);
            status = row.run();
        }
        EXPECT_EQ(status.kind(), ErrorKind::OutOfMemory) << status.message();
        EXPECT_EQ(fresh.versionCount(), 0);
        EXPECT_EQ(session_.versionCount(), 2);
        EXPECT_FALSE(session_.IsBusy());
        EXPECT_FALSE(fresh.IsBusy());
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(other.path()), {}), 1) << "only the export folder";
        EXPECT_TRUE(std::filesystem::is_empty(exportFolder));
    }
    EXPECT_FALSE(std::filesystem::exists(session_.InsertPath()));
    EXPECT_FALSE(std::filesystem::exists(session_.workFolder() / "insert1.pcm"));
}

}  // namespace
}  // namespace vt
