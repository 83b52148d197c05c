// Every job a front runs (each edit, an import, an insert's decode and its splice, an export),
// stopped at its start, in its middle and at its last report just before it puts anything in
// place, leaves the working folder (versions, clipboard, journal), the output folder and the
// history exactly as before. And while any activity holds the session, every job is refused.

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

#include <unistd.h>

#include "engine/AudioManage.h"
#include "engine/ClipboardEdits.h"
#include "engine/Effects.h"
#include "engine/InsertFileJob.h"
#include "tests/support/TestSupport.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

enum class StopPoint { AtStart, Middle, BeforeCommit };

const char* Describe(StopPoint point) {
    switch (point) {
        case StopPoint::AtStart:
            return "at its start";
        case StopPoint::Middle:
            return "in its middle";
        case StopPoint::BeforeCommit:
            return "at its last report";
    }
    return "";
}

// Requests the stop from the job's own progress reports: at the first one that is neither the
// start nor the end, or at the one that reaches the total.
class StopFromReport final : public IProgressHandler {
public:
    StopFromReport(std::stop_source& source, StopPoint point) : source_(source), point_(point) {}

    void OnProgress(const std::string&, std::int64_t done, std::int64_t total) override { Report(done, total); }
    void OnProgressEx(const std::string&, std::int64_t done, std::int64_t total) override { Report(done, total); }

    // Whether the stop came from a report of the kind asked for.
    bool stopped() const { return stopped_.load(); }
    // Reports that came after the stop: the job went on instead of ending at its next block.
    int reportsAfterStop() const { return afterStop_.load(); }

private:
    void Report(std::int64_t done, std::int64_t total) {
        const std::lock_guard lock(mutex_);
        if (stopped_.load()) {
            ++afterStop_;
            return;
        }
        const bool hit = point_ == StopPoint::Middle ? done > 0 && done < total
                                                     : point_ == StopPoint::BeforeCommit && total > 0 && done == total;
        if (!hit) return;
        stopped_.store(true);
        source_.request_stop();
    }

    std::stop_source& source_;
    StopPoint point_;
    std::mutex mutex_;
    std::atomic<bool> stopped_{false};
    std::atomic<int> afterStop_{0};
};

struct Folders {
    std::map<std::string, std::string> work, out, import;
    int historyIndex = 0, versionCount = 0, importedVersions = 0;
    friend bool operator==(const Folders&, const Folders&) = default;
};

class JobStopTest : public ::testing::Test {
public:
    // A journalled session on 40 s of 22,050 Hz stereo with 2 s of silence at 10 s (so silence
    // removal has work), a redo version and a clipboard of 5 s; an output folder holding an
    // earlier export; an empty session to import into; 20 s of 11,025 Hz mono to insert,
    // which needs converting. Every job below moves more than one block, so it reports
    // progress before its end.
    static void SetUpTestSuite() {
        const std::string channel = "if(between(t\\,10\\,12)\\,0\\,0.5*sin(2*PI*440*t))";
        ASSERT_TRUE(test::Ffmpeg("-f lavfi -i \"aevalsrc=" + channel + "|" + channel + ":s=22050:d=40\" " +
                                 test::ShellQuote(Source().string())));
        ASSERT_TRUE(test::MakeTone(Other(), 11025, 1, 20.0, 660.0));
    }
    static void TearDownTestSuite() {
        fs::remove(Source());
        fs::remove(Other());
    }
    static fs::path Source() { return fs::temp_directory_path() / ("vt-job-stop-source-" + Pid() + ".wav"); }
    static fs::path Other() { return fs::temp_directory_path() / ("vt-job-stop-other-" + Pid() + ".wav"); }
    static std::string Pid() { return std::to_string(::getpid()); }

protected:
    void SetUp() override {
        for (const fs::path& dir : {work_, out_, importWork_}) fs::create_directory(dir);
        session_.KeepJournal();
        AudioInfo info;
        ASSERT_TRUE(session_.ImportFile(Source(), info));
        session_.AdoptImport(info);
        ASSERT_TRUE(OnFadeOut(session_, {30.0, 40.0}).status);
        ASSERT_TRUE(session_.Undo());
        ASSERT_TRUE(OnCopy(session_, {0.0, 5.0}).status);
        session_.SetWindowState("state", {1.0, 2.0});
        std::ofstream(out_ / "My_2001-01-01-00-00-00.mp3") << "an earlier export";
        session_.WaitForDurability();
    }

    Folders Now() const {
        return {test::Snapshot(work_),      test::Snapshot(out_),     test::Snapshot(importWork_),
                session_.historyIndex(), session_.versionCount(), imported_.versionCount()};
    }

    ScopedTempFolder root_{"vt-job-stop"};
    fs::path work_ = root_.path() / "work";
    fs::path out_ = root_.path() / "out";
    fs::path importWork_ = root_.path() / "import";
    AudioManage session_{work_};
    AudioManage imported_{importWork_};
};

struct JobKind {
    const char* name;
    std::function<Status(JobStopTest&, AudioManage& session, AudioManage& imported, const fs::path& out,
                         const JobControl&)>
        run;
};

template <typename EditFn>
JobKind EditKind(const char* name, EditFn edit) {
    return {name, [edit](JobStopTest&, AudioManage& s, AudioManage&, const fs::path&, const JobControl& control) {
                const ActivityLease lease = s.TakeActivity(Activity::Editing);
                if (!lease) return lease.status();
                const EditResult result = edit(s, EditJob{&lease, control});
                if (!result.status && result.newVersion) {
                    return Status::Fail(ErrorKind::InvalidArgument, "a stopped edit reported a new version");
                }
                return result.status;
            }};
}

const JobKind kJobs[] = {
    EditKind("copy", [](AudioManage& s, const EditJob& j) { return OnCopy(s, {0.0, 40.0}, j); }),
    EditKind("cut", [](AudioManage& s, const EditJob& j) { return OnCut(s, {5.0, 30.0}, j); }),
    EditKind("delete", [](AudioManage& s, const EditJob& j) { return OnDelete(s, {5.0, 30.0}, j); }),
    EditKind("paste", [](AudioManage& s, const EditJob& j) { return OnPaste(s, {20.0, 20.0}, j); }),
    EditKind("insert silence", [](AudioManage& s, const EditJob& j) { return InsertSilence(s, {20.0, 20.0}, 10.0, j); }),
    EditKind("fade in", [](AudioManage& s, const EditJob& j) { return OnFadeIn(s, {0.0, 40.0}, j); }),
    EditKind("fade out", [](AudioManage& s, const EditJob& j) { return OnFadeOut(s, {0.0, 40.0}, j); }),
    EditKind("remove silence", [](AudioManage& s, const EditJob& j) { return RemoveSilence(s, {0.0, 40.0}, j); }),
    {"import",
     [](JobStopTest&, AudioManage&, AudioManage& imported, const fs::path&, const JobControl& control) {
         AudioInfo info;
         return imported.ImportFile(JobStopTest::Source(), info, control);
     }},
    {"insert: decode",
     [](JobStopTest&, AudioManage& s, AudioManage&, const fs::path&, const JobControl& control) {
         const ActivityLease lease = s.TakeActivity(Activity::Inserting);
         if (!lease) return lease.status();
         return PrepareInsertFile(s, JobStopTest::Other(), control);
     }},
    {"insert: splice",
     [](JobStopTest&, AudioManage& s, AudioManage&, const fs::path&, const JobControl& control) {
         const ActivityLease lease = s.TakeActivity(Activity::Inserting);
         if (!lease) return lease.status();
         if (Status prepared = PrepareInsertFile(s, JobStopTest::Other()); !prepared) return prepared;
         const EditResult result = InsertPreparedFile(s, {20.0, 20.0}, lease, control);
         if (!result.status && result.newVersion) {
             return Status::Fail(ErrorKind::InvalidArgument, "a stopped splice reported a new version");
         }
         return result.status;
     }},
    {"export",
     [](JobStopTest&, AudioManage& s, AudioManage&, const fs::path& out, const JobControl& control) {
         return s.ExportToFile(s.BuildExportRequest(out, "My", std::time(nullptr)), control);
     }},
};

TEST_F(JobStopTest, AStoppedJobLeavesEverythingAsBefore) {
    const Folders before = Now();
    ASSERT_EQ(before.versionCount, 2);
    ASSERT_TRUE(before.work.count("copy.pcm"));
    ASSERT_TRUE(before.work.count(kJournalFileName));
    for (const JobKind& job : kJobs) {
        for (const StopPoint point : {StopPoint::AtStart, StopPoint::Middle, StopPoint::BeforeCommit}) {
            SCOPED_TRACE(std::string(job.name) + ", stopped " + Describe(point));
            std::stop_source stop;
            StopFromReport reports(stop, point);
            if (point == StopPoint::AtStart) stop.request_stop();
            const Status status = job.run(*this, session_, imported_, out_, JobControl{stop.get_token(), &reports});
            EXPECT_EQ(status.kind(), ErrorKind::Cancelled) << status.message();
            if (point != StopPoint::AtStart) {
                EXPECT_TRUE(reports.stopped()) << "no report of that kind came";
            }
            // Each worker of a decode or an encode in pieces may finish the block it holds.
            if (point == StopPoint::Middle) {
                EXPECT_LE(reports.reportsAfterStop(), 16) << "went on after the stop";
            }
            session_.WaitForDurability();
            const Folders after = Now();
            EXPECT_TRUE(after.work == before.work) << "the working folder changed";
            EXPECT_TRUE(after.out == before.out) << "the output folder changed";
            EXPECT_TRUE(after.import.empty()) << "the import left a file";
            EXPECT_EQ(after.historyIndex, before.historyIndex);
            EXPECT_EQ(after.versionCount, before.versionCount);
            EXPECT_EQ(after.importedVersions, 0);
            EXPECT_EQ(session_.activity(), Activity::Idle);
            EXPECT_EQ(imported_.activity(), Activity::Idle);
        }
    }
}

// The same jobs go to their end when nobody stops them, so the table above stops real work.
TEST_F(JobStopTest, UnstoppedJobsComplete) {
    for (const JobKind& job : kJobs) {
        SCOPED_TRACE(job.name);
        const Status status = job.run(*this, session_, imported_, out_, JobControl{});
        EXPECT_TRUE(status) << status.message();
        if (std::string(job.name) == "import") imported_.Close();
        while (session_.historyIndex() > 0) ASSERT_TRUE(session_.Undo());
    }
}

// While each activity holds the session, every job is refused as Busy naming the holder, and
// return to source only goes through during playback and an export.
TEST_F(JobStopTest, WhileAnActivityHoldsTheSessionEveryOtherJobIsRefused) {
    const Activity holders[] = {Activity::Importing, Activity::Exporting, Activity::Playing, Activity::Editing,
                                Activity::Inserting};
    for (const Activity holder : holders) {
        SCOPED_TRACE(DescribeActivity(holder));
        const Folders before = Now();
        ActivityLease held = session_.TakeActivity(holder);
        ASSERT_TRUE(held);
        const std::string named = std::string(DescribeActivity(holder)) + " is running";
        auto expectBusy = [&](const Status& status, const char* what) {
            EXPECT_EQ(status.kind(), ErrorKind::Busy) << what << ": " << status.message();
            EXPECT_EQ(status.message(), named) << what;
        };
        for (const JobKind& job : kJobs) {
            if (std::string(job.name) == "import") continue;  // another session; below on this one
            expectBusy(job.run(*this, session_, imported_, out_, JobControl{}), job.name);
        }
        // The lease-taking forms the fronts and the CLI use.
        expectBusy(OnCut(session_, {5.0, 30.0}).status, "cut on its own lease");
        AudioInfo info;
        expectBusy(session_.ImportFile(Source(), info), "import");
        expectBusy(session_.TakeActivity(Activity::Importing).status(), "import job");
        expectBusy(session_.TakeActivity(Activity::Inserting).status(), "insert job");
        expectBusy(session_.Play(0.0, 1.0, nullptr), "play");
        EXPECT_FALSE(session_.Undo());
        EXPECT_FALSE(session_.Redo());
        EXPECT_FALSE(session_.Close());
        EXPECT_EQ(session_.activity(), holder);
        EXPECT_TRUE(Now() == before) << "a refused job changed something";

        // Return to source moves the index only where no job drives the history.
        held.Release();
        ASSERT_TRUE(session_.Redo());
        held = session_.TakeActivity(holder);
        const bool readsOnly = holder == Activity::Playing || holder == Activity::Exporting;
        EXPECT_EQ(session_.ReturnToSource(), readsOnly);
        EXPECT_EQ(session_.historyIndex(), readsOnly ? 0 : 1);
        held.Release();
        if (session_.historyIndex() == 1) {
            ASSERT_TRUE(session_.Undo());
        }
    }
}

// The front's UI thread reads the history while an edit job commits on its own thread: the
// counters and the version lengths always describe a version that is there (run under TSan
// by the sanitizer builds).
TEST_F(JobStopTest, TheHistoryCanBeReadWhileAnEditCommitsOnAnotherThread) {
    const std::int64_t lengthBefore = session_.GetCurrentFrames();
    std::atomic<bool> done{false};
    std::thread job([&] {
        for (int i = 0; i < 6; ++i) {
            const ActivityLease lease = session_.TakeActivity(Activity::Editing);
            const EditResult result = i % 2 == 0 ? OnDelete(session_, {1.0, 2.0}, EditJob{&lease, {}})
                                                 : OnFadeIn(session_, {0.0, 5.0}, EditJob{&lease, {}});
            EXPECT_TRUE(result.status) << result.status.message();
        }
        done.store(true);
    });
    int reads = 0;
    while (!done.load() || reads == 0) {
        const int index = session_.historyIndex();
        const int count = session_.versionCount();
        const std::int64_t current = session_.GetVersionFrames(index);
        EXPECT_LT(index, count);
        EXPECT_GT(current, 0) << "version " << index << " of " << count;
        EXPECT_GT(session_.GetCurrentDuration(), 0.0);
        ++reads;
    }
    job.join();
    EXPECT_EQ(session_.versionCount(), 7);
    // Three deletes of one second of 22,050 Hz stereo.
    EXPECT_EQ(session_.GetCurrentFrames(), lengthBefore - 3 * 22050);
}

}  // namespace
}  // namespace vt
