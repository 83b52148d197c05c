// Every operation that writes a file, made to fail part-way in four ways: a file-size limit in
// a child process, an injected failure of each of its writes in turn, a failing close, and an
// injected failure of each of its moves of a finished file onto its name in turn. Afterwards
// the session, its history, its clipboard and both folders are exactly as before, and the
// failure was reported as a write failure. A process killed in the middle of any of them
// leaves no file behind either.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <functional>
#include <fstream>
#include <map>
#include <set>

#include "base/FileHelpers.h"
#include "base/WriteFaults.h"
#include "codec/PcmConvert.h"
#include "engine/AudioManage.h"
#include "engine/ClipboardEdits.h"
#include "engine/Effects.h"
#include "engine/InsertFileJob.h"
#include "engine/PeakSummary.h"
#include "tests/engine/OnJobThread.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestSupport.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

// What a failed write must leave untouched.
struct State {
    std::map<std::string, std::string> work, out, importWork;
    int historyIndex = 0, versionCount = 0, importedVersions = 0;
    bool exporting = false;
    friend bool operator==(const State&, const State&) = default;
};

struct WriteOperation;

class WriteFaultTable : public ::testing::Test {
public:
    // A session on one second of 44,100 Hz stereo with a redo version, a clipboard and a
    // prepared insert file; an export folder holding an earlier export; an empty session
    // for the import; a half second of 22,050 Hz mono to insert, which needs converting.
    void SetUp() override {
        for (const fs::path& dir : {work_, out_, importWork_}) fs::create_directory(dir);
        // A tone with 0.2 s of silence in the middle, so that silence removal has work to do.
        const std::string channel = "if(between(t\\,0.4\\,0.6)\\,0\\,0.5*sin(2*PI*440*t))";
        ASSERT_TRUE(test::Ffmpeg("-f lavfi -i \"aevalsrc=" + channel + "|" + channel + ":s=44100:d=1\" " +
                                 test::ShellQuote(source_.string())));
        ASSERT_TRUE(test::MakeTone(other_, 22050, 1, 0.5, 660.0));
        if (!fs::exists(longSource_)) {
            ASSERT_TRUE(test::MakeTone(longSource_, 8000, 1, kPiecesFromSeconds + 5));
        }
        AudioInfo info;
        ASSERT_TRUE(session_.ImportFile(source_, info));
        session_.AdoptImport(info);
        ASSERT_TRUE(OnFadeOut(session_, {0.5, 1.0}).status);
        ASSERT_TRUE(session_.Undo());
        ASSERT_TRUE(OnCopy(session_, {0.0, 0.5}).status);
        ASSERT_TRUE(test::WritePcm(session_.InsertPath(), test::ReadPcm(session_.GetVersionPath(1))));
        std::ofstream(out_ / "My_2001-01-01-00-00-00.mp3") << "an earlier export";
    }

    void Reset() {
        session_.Close();
        imported_.Close();
        fs::remove_all(out_);
        SetUp();
    }

    // The files of the three folders, by folder and name.
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const fs::path& dir : {work_, out_, importWork_}) {
            for (const auto& [name, content] : test::Snapshot(dir)) names.insert((dir.filename() / name).string());
        }
        return names;
    }

    State Now() const {
        return {test::Snapshot(work_), test::Snapshot(out_), test::Snapshot(importWork_), session_.historyIndex(),
                session_.versionCount(), imported_.versionCount(), session_.IsBusy()};
    }

    ScopedTempFolder root_{"vt-write-faults"};
    fs::path work_ = root_.path() / "work";
    fs::path out_ = root_.path() / "out";
    fs::path importWork_ = root_.path() / "import";
    fs::path source_ = root_.path() / "My.Song.wav";
    fs::path other_ = root_.path() / "other.wav";
    // Long enough to be decoded in two pieces, each written at its place in the version.
    fs::path longSource_ = root_.path() / "long.wav";
    AudioManage session_{work_};
    AudioManage imported_{importWork_};

    void ExpectUnchanged(const State& before, const WriteOperation& op);
    // A failed run was reported as a write failure and changed nothing.
    void ExpectFailedAndUnchanged(const State& before, const WriteOperation& op, const Status& status);
    // Runs `op` with the fault `arm` sets up; `hit` tells whether the fault was injected.
    Status RunArmed(const WriteOperation& op, const std::function<void()>& arm, bool& hit);
    void RestoreInsertFile(const State& before) {
        const auto name = session_.InsertPath().filename().string();
        if (!fs::exists(session_.InsertPath())) {
            std::ofstream(session_.InsertPath(), std::ios::binary) << before.work.at(name);
        }
    }

    Status Import(const fs::path& source) {
        const ActivityLease lease = imported_.TakeActivity(Activity::Importing);
        if (!lease) return lease.status();
        AudioInfo info;
        return test::OnJobThread([&](JobControl job) { return imported_.ImportFile(lease, source, info, std::move(job)); });
    }
    Status ImportInPieces() {
        const test::ScopedEnv twoPieces("VELLUMTONE_IMPORT_THREADS", "2");
        return Import(longSource_);
    }
    Status PrepareInsert() {
        const ActivityLease lease = session_.TakeActivity(Activity::Inserting);
        if (!lease) return lease.status();
        return test::OnJobThread([&](JobControl job) { return PrepareInsertFile(session_, other_, std::move(job)); });
    }
    Status Export(double pieceSeconds = kDefaultPieceSeconds) {
        ExportRequest request = session_.BuildExportRequest(out_, "My", std::time(nullptr));
        request.pieceSeconds = pieceSeconds;
        return session_.ExportToFile(request);
    }
    Status Edit(const std::function<EditResult(AudioManage&)>& edit) {
        const EditResult result = edit(session_);
        if (!result.status && result.newVersion) {
            return Status::Fail(ErrorKind::InvalidArgument, "a failed edit reported a new version");
        }
        return result.status;
    }
};

struct WriteOperation {
    const char* name;
    std::function<Status(WriteFaultTable&)> run;
    long sizeLimit;  // bytes: below what the operation writes
    bool dropsInsertFile = false;  // preparing an insert removes the previous insert file first
};

// The session and folders after a failed run equal `before`, less the insert file for the
// operations that drop it.
void WriteFaultTable::ExpectUnchanged(const State& before, const WriteOperation& op) {
    State expected = before;
    if (op.dropsInsertFile) expected.work.erase(session_.InsertPath().filename().string());
    const State now = Now();
    EXPECT_TRUE(now.work == expected.work) << "the working folder changed or holds a partial file";
    EXPECT_TRUE(now.out == expected.out) << "the export folder changed or holds a partial file";
    EXPECT_TRUE(now.importWork == expected.importWork) << "the import left a partial version";
    EXPECT_EQ(now.historyIndex, expected.historyIndex);
    EXPECT_EQ(now.versionCount, expected.versionCount);
    EXPECT_EQ(now.importedVersions, 0);
    EXPECT_FALSE(now.exporting);
}

void WriteFaultTable::ExpectFailedAndUnchanged(const State& before, const WriteOperation& op, const Status& status) {
    EXPECT_EQ(status.kind(), ErrorKind::WriteFailed) << status.message();
    EXPECT_FALSE(status.message().empty());
    ExpectUnchanged(before, op);
    RestoreInsertFile(before);
}

Status WriteFaultTable::RunArmed(const WriteOperation& op, const std::function<void()>& arm, bool& hit) {
    arm();
    Status status = op.run(*this);
    hit = write_faults::FailuresInjected() > 0;
    write_faults::Disarm();
    return status;
}

const WriteOperation kOperations[] = {
    {"import", [](WriteFaultTable& t) { return t.Import(t.source_); }, 100'000},
    // 400,000 bytes in two pieces of one 2 MiB block or less each.
    {"import in pieces", [](WriteFaultTable& t) { return t.ImportInPieces(); }, 100'000},
    {"copy", [](WriteFaultTable& t) { return t.Edit([](AudioManage& s) { return OnCopy(s, {0, 1}); }); }, 100'000},
    {"cut", [](WriteFaultTable& t) { return t.Edit([](AudioManage& s) { return OnCut(s, {0.2, 0.3}); }); }, 100'000},
    {"delete", [](WriteFaultTable& t) { return t.Edit([](AudioManage& s) { return OnDelete(s, {0.2, 0.3}); }); }, 100'000},
    {"paste", [](WriteFaultTable& t) { return t.Edit([](AudioManage& s) { return OnPaste(s, {0.5, 0.5}); }); }, 100'000},
    {"silence", [](WriteFaultTable& t) { return t.Edit([](AudioManage& s) { return InsertSilence(s, {0.5, 0.5}, 1.0); }); }, 100'000},
    {"insert prepared file", [](WriteFaultTable& t) { return t.Edit([](AudioManage& s) { return InsertPreparedFile(s, {0.5, 0.5}); }); }, 100'000},
    {"fade in", [](WriteFaultTable& t) { return t.Edit([](AudioManage& s) { return OnFadeIn(s, {0, 1}); }); }, 100'000},
    {"fade out", [](WriteFaultTable& t) { return t.Edit([](AudioManage& s) { return OnFadeOut(s, {0, 1}); }); }, 100'000},
    {"remove silence", [](WriteFaultTable& t) { return t.Edit([](AudioManage& s) { return RemoveSilence(s, {0, 1}); }); }, 100'000},
    // Decodes 11,025 mono frames, then converts them to 44,100 Hz stereo (88,200 bytes).
    {"prepare insert (decode and convert)", [](WriteFaultTable& t) { return t.PrepareInsert(); }, 50'000, true},
    {"convert", [](WriteFaultTable& t) {
         return ConvertPcmFile(t.session_.GetVersionPath(0), {44100, 2}, t.work_ / "converted.pcm", {22050, 1});
     }, 20'000},
    {"write the current version to a file", [](WriteFaultTable& t) {
         return CopyFileAtomically(t.session_.GetCurrentVersionPath(), t.out_ / "current.pcm");
     }, 100'000},
    // One second at 320 kbit/s is about 40,000 bytes.
    {"export", [](WriteFaultTable& t) { return t.Export(); }, 20'000},
    // Three pieces on several threads (a piece is at least 16 frames, 0.42 s).
    {"export in pieces", [](WriteFaultTable& t) { return t.Export(0.1); }, 20'000},
};

enum class LimitSignal { Ignored, Kills };

// Runs `op` in a child process whose files may not grow past the row's limit and returns its
// wait status. With the limit's signal ignored the write fails and the child exits 0 when
// the failure was reported as a write failure (1: it succeeded, 2: another failure); else
// the signal kills the child in the middle of the write.
int RunUnderSizeLimit(WriteFaultTable& table, const WriteOperation& op, LimitSignal signal) {
    return test::RunForked([&] {
        std::signal(SIGXFSZ, signal == LimitSignal::Ignored ? SIG_IGN : SIG_DFL);
        const rlimit limit{static_cast<rlim_t>(op.sizeLimit), static_cast<rlim_t>(op.sizeLimit)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const Status status = op.run(table);
        return status.ok() ? 1 : status.kind() == ErrorKind::WriteFailed ? 0 : 2;
    });
}

TEST_F(WriteFaultTable, EachWriteFailingInTurnChangesNothingAndIsReported) {
    for (const auto& op : kOperations) {
        SCOPED_TRACE(op.name);
        const State before = Now();
        long n = 1;
        for (;; ++n) {
            bool hit = false;
            const Status status = RunArmed(op, [n] { write_faults::FailNthWrite(n); }, hit);
            if (!hit) {
                // Fewer than n writes: the operation ran whole, and every write before was failed once.
                EXPECT_TRUE(status.ok()) << status.message();
                break;
            }
            SCOPED_TRACE("write " + std::to_string(n));
            ExpectFailedAndUnchanged(before, op, status);
            ASSERT_LT(n, 500) << "more writes than a one-second file needs";
        }
        EXPECT_GT(n, 1) << "the operation wrote nothing";
        // The successful run changed the session; the next row starts afresh.
        Reset();
    }
}

TEST_F(WriteFaultTable, EachRenameFailingInTurnChangesNothingAndIsReported) {
    for (const auto& op : kOperations) {
        SCOPED_TRACE(op.name);
        ASSERT_TRUE(op.run(*this));
        const std::set<std::string> whole = Names();  // what a run without faults leaves
        Reset();
        long n = 1;
        for (;; ++n) {
            const State before = Now();
            bool hit = false;
            const Status status = RunArmed(op, [n] { write_faults::FailNthRename(n); }, hit);
            if (!hit) {
                EXPECT_TRUE(status.ok()) << status.message();
                break;
            }
            SCOPED_TRACE("rename " + std::to_string(n));
            ASSERT_LT(n, 10) << "more moves than any operation makes";
            if (!status.ok()) {
                ExpectFailedAndUnchanged(before, op, status);
                continue;
            }
            // Only a summary may fail to arrive: its version is whole without it, and the
            // track rebuilds it. Everything else is as after a run without faults.
            const std::set<std::string> names = Names();
            for (const std::string& name : whole) {
                if (!names.count(name)) {
                    EXPECT_EQ(fs::path(name).extension(), ".peaks") << name << " is missing";
                }
            }
            for (const std::string& name : names) EXPECT_TRUE(whole.count(name)) << name << " was left";
            Reset();
        }
        EXPECT_GT(n, 1) << "the operation moved no file into place";
        Reset();
    }
}

TEST_F(WriteFaultTable, FailingCloseChangesNothingAndIsReported) {
    for (const auto& op : kOperations) {
        SCOPED_TRACE(op.name);
        const State before = Now();
        bool hit = false;
        const Status status = RunArmed(op, [] { write_faults::FailCloses(); }, hit);
        EXPECT_TRUE(hit) << "no file was closed";
        ExpectFailedAndUnchanged(before, op, status);
    }
}

// The disk fills up for real: each operation runs in a child process whose files may not
// grow past the row's limit.
TEST_F(WriteFaultTable, FileSizeLimitChangesNothingAndIsReported) {
    for (const auto& op : kOperations) {
        SCOPED_TRACE(op.name);
        const State before = Now();
        const int wait = RunUnderSizeLimit(*this, op, LimitSignal::Ignored);
        ASSERT_TRUE(WIFEXITED(wait));
        EXPECT_EQ(WEXITSTATUS(wait), 0) << "1: the operation succeeded, 2: not reported as a write failure";
        ExpectUnchanged(before, op);
        RestoreInsertFile(before);
    }
}

// The process dies in the middle of a write (the file-size limit's signal, which cannot be
// handled here): neither folder keeps a partial or temporary file.
TEST_F(WriteFaultTable, KilledMidWriteLeavesNoFile) {
    for (const auto& op : kOperations) {
        SCOPED_TRACE(op.name);
        const State before = Now();
        const int wait = RunUnderSizeLimit(*this, op, LimitSignal::Kills);
        ASSERT_TRUE(WIFSIGNALED(wait)) << "the write did not reach the limit";
        EXPECT_EQ(WTERMSIG(wait), SIGXFSZ);
        ExpectUnchanged(before, op);
        RestoreInsertFile(before);
    }
}

}  // namespace
}  // namespace vt
