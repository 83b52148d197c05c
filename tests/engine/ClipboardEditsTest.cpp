/*
 * Runs the clipboard, silence, fade and file insertion edits on an AudioManage session and
 * compares the version they write with audio spliced by hand from the original. Edits take
 * selections in seconds, while the expected audio is cut by sample index, and At() leads from one
 * to the other. Inserting a file takes two steps: PrepareInsertFile leaves the converted audio at
 * InsertPath, and InsertPreparedFile splices it in. The tests with activity leases check that the
 * session turns other work away while something holds it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <vector>

#include "codec/PcmConvert.h"
#include "engine/ClipboardEdits.h"
#include "engine/Effects.h"
#include "engine/InsertFileJob.h"
#include "tests/engine/EditFixture.h"
#include "tests/engine/OnJobThread.h"

namespace vt {
namespace {

using test::Join;
using test::Samples;
using test::Slice;

// Indexes count samples and not frames, and a stereo frame is two samples, so a second is 88,200
// of them. At(0.25) is 22,050; the 0.5 added there rounds to the nearest sample, so a product that
// falls just below a whole number is not cut down by one.
constexpr int kRate = 44100;
// Samples of 44,100 Hz stereo at `seconds`.
constexpr std::int64_t At(double seconds) { return static_cast<std::int64_t>(seconds * kRate * 2 + 0.5); }

class ClipboardEditsTest : public test::EditFixture {
protected:
    // The audio lasts one second, so a selection that ends at 1.0 reaches its end.
    void SetUp() override { Open(kRate, 2, test::Loud(0, At(1.0))); }
};

// The expectations are functions of the original audio, so a row states which pieces the result is
// made of and needs no stored samples.
struct ClipboardRow {
    const char* name;
    std::function<EditResult(AudioManage&)> run;            // the steps; the last one's result is checked
    std::function<Samples(const Samples&)> expectVersion;   // from the original audio
    // Empty when the row does not check the clipboard.
    std::optional<std::function<Samples(const Samples&)>> expectClipboard;
    Selection expectSelection;
};

TEST_F(ClipboardEditsTest, EditsWriteTheVersionTheClipboardAndTheSelectionTheyPrescribe) {
    // In the last row the selection is given in frames: 2560 to 3072 frames are samples 5120 to
    // 6144, two for each frame. That row's interest is the summary, which is checked after each
    // edit together with the audio.
    const ClipboardRow rows[] = {
        {"copy then paste at a cursor",
         [](AudioManage& s) {
             // The clip of 0.25 s goes in at 0.75 s, so the version grows to 1.25 s (110,250
             // samples) and the selection covers the pasted part, 0.75 to 1.0.
             EXPECT_TRUE(OnCopy(s, {0.25, 0.5}).status);
             return OnPaste(s, {0.75, 0.75});
         },
         [](const Samples& o) { return Join(Slice(o, 0, At(0.75)), Slice(o, At(0.25), At(0.5)), Slice(o, At(0.75), At(1))); },
         [](const Samples& o) { return Slice(o, At(0.25), At(0.5)); }, {0.75, 1.0}},
        {"cut with a selection leaves a cursor at the cut point",
         [](AudioManage& s) { return OnCut(s, {0.25, 0.5}); },
         [](const Samples& o) { return Join(Slice(o, 0, At(0.25)), Slice(o, At(0.5), At(1))); },
         [](const Samples& o) { return Slice(o, At(0.25), At(0.5)); }, {0.25, 0.25}},
        {"delete leaves a cursor at the cut point and the clipboard as it was",
         [](AudioManage& s) {
             // The copied range differs from the deleted one, so a delete that wrote the clipboard
             // would show up in the comparison.
             EXPECT_TRUE(OnCopy(s, {0.1, 0.2}).status);
             return OnDelete(s, {0.25, 0.5});
         },
         [](const Samples& o) { return Join(Slice(o, 0, At(0.25)), Slice(o, At(0.5), At(1))); },
         [](const Samples& o) { return Slice(o, At(0.1), At(0.2)); }, {0.25, 0.25}},
        {"paste over a selection of another length replaces it",
         [](AudioManage& s) {
             // A clip of 0.1 s takes the place of 0.3 s: 88,200 - 26,460 + 8,820 leaves 70,560
             // samples. The new selection has the length of the clip, not of the old selection.
             EXPECT_TRUE(OnCopy(s, {0.1, 0.2}).status);
             return OnPaste(s, {0.5, 0.8});
         },
         [](const Samples& o) { return Join(Slice(o, 0, At(0.5)), Slice(o, At(0.1), At(0.2)), Slice(o, At(0.8), At(1))); },
         std::nullopt, {0.5, 0.6}},
        {"1.5 s of silence at a cursor: 132,300 zero samples and nothing lost",
         [](AudioManage& s) { return InsertSilence(s, {0.5, 0.5}, 1.5); },
         [](const Samples& o) { return Join(Slice(o, 0, At(0.5)), Samples(132'300, 0), Slice(o, At(0.5), At(1))); },
         std::nullopt, {0.5, 2.0}},
        {"silence replaces a selection",
         [](AudioManage& s) { return InsertSilence(s, {0.25, 0.5}, 0.1); },
         [](const Samples& o) { return Join(Slice(o, 0, At(0.25)), Samples(At(0.1), 0), Slice(o, At(0.5), At(1))); },
         std::nullopt, {0.25, 0.35}},
        {"a cut of whole summary blocks takes the rest's summary from the source",
         [](AudioManage& s) { return OnCut(s, {2560.0 / kRate, 3072.0 / kRate}); },
         [](const Samples& o) { return Join(Slice(o, 0, 5120), Slice(o, 6144, At(1))); },
         [](const Samples& o) { return Slice(o, 5120, 6144); }, {2560.0 / kRate, 2560.0 / kRate}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Open(kRate, 2, original_);
        // Without this a row could pass on audio that an earlier row had copied.
        std::filesystem::remove(session_.ClipboardPath());
        const EditResult result = row.run(session_);
        ASSERT_TRUE(result.status) << result.status.message();
        EXPECT_TRUE(result.newVersion);
        // The original is version 0. Rows that copy first still end at 1, because a copy adds no
        // version.
        EXPECT_EQ(session_.historyIndex(), 1);
        EXPECT_TRUE(Current() == row.expectVersion(original_));
        if (row.expectClipboard) {
            EXPECT_TRUE(Clipboard() == (*row.expectClipboard)(original_));
        }
        // A frame lasts about 0.000023 s, so this tolerance forgives floating-point rounding but
        // not an edge that is off by a frame.
        EXPECT_NEAR(result.selection.start, row.expectSelection.start, 1e-9);
        EXPECT_NEAR(result.selection.end, row.expectSelection.end, 1e-9);
        ExpectSummaryMatches();
        // The iterator leaves out "." and "..", so a name with a leading dot can only be a
        // temporary file that an edit neither renamed nor removed.
        for (const auto& entry : std::filesystem::directory_iterator(work_.path())) {
            EXPECT_NE(entry.path().filename().string().front(), '.') << "temporary file left: " << entry.path();
        }
    }
}

TEST_F(ClipboardEditsTest, CopyWritesNoVersionAndPasteWithoutClipboardDoesNothing) {
    // Nothing has been copied yet. The paste must succeed as an edit that does nothing, and must
    // not remove the selected audio either.
    const EditResult pasted = OnPaste(session_, {0.1, 0.2});
    EXPECT_TRUE(pasted.status);
    EXPECT_FALSE(pasted.newVersion);
    EXPECT_EQ(session_.versionCount(), 1);

    const EditResult copied = OnCopy(session_, {0.1, 0.2});
    EXPECT_TRUE(copied.status);
    EXPECT_FALSE(copied.newVersion);
    EXPECT_EQ(copied.selection, (Selection{0.1, 0.2}));
    EXPECT_EQ(session_.versionCount(), 1);
    EXPECT_FALSE(std::filesystem::exists(work_.path() / "copy.peaks"));

    EXPECT_EQ(OnSelectAll(session_), (Selection{0.0, 1.0}));
}

struct NoChangeRow {
    const char* name;
    // Runs after the old clipboard is removed, so a row that does nothing here has no clipboard at
    // all.
    std::function<void(const std::filesystem::path& clipboard)> prepareClipboard;
    std::function<EditResult(AudioManage&)> edit;
};

// An edit that can change nothing does nothing: no version (the redo version stays), the
// clipboard untouched, the selection as it was.
TEST_F(ClipboardEditsTest, EditsThatCanChangeNothingWriteNothing) {
    // These samples are put there directly and come from no edit, so a cut or copy that wrote the
    // clipboard would change the snapshot.
    const auto copyHolds = [](const std::filesystem::path& clipboard) {
        ASSERT_TRUE(test::WritePcm(clipboard, test::Loud(7, 400)));
    };
    // A tenth of a frame is no selection: 0.5 s is frame 22,050 and the other end is 22,050.1,
    // inside the same frame. A link to itself makes a file query end in an error instead of "not
    // found", and a paste has to treat both alike.
    const NoChangeRow rows[] = {
        {"cut at a cursor", copyHolds, [](AudioManage& s) { return OnCut(s, {0.5, 0.5}); }},
        {"delete at a cursor", copyHolds, [](AudioManage& s) { return OnDelete(s, {0.5, 0.5}); }},
        {"copy at a cursor", copyHolds, [](AudioManage& s) { return OnCopy(s, {0.5, 0.5}); }},
        {"copy of less than a frame", copyHolds, [](AudioManage& s) { return OnCopy(s, {0.5, 0.5 + 0.1 / kRate}); }},
        {"fade in at a cursor", copyHolds, [](AudioManage& s) { return OnFadeIn(s, {0.5, 0.5}); }},
        {"fade out at the end", copyHolds, [](AudioManage& s) { return OnFadeOut(s, {1.0, 1.0}); }},
        {"silence removal at a cursor", copyHolds, [](AudioManage& s) { return RemoveSilence(s, {0.5, 0.5}); }},
        {"paste of an empty clipboard over a selection",
         [](const std::filesystem::path& clipboard) { ASSERT_TRUE(test::WritePcm(clipboard, {})); },
         [](AudioManage& s) { return OnPaste(s, {0.25, 0.5}); }},
        {"paste without a clipboard", [](const std::filesystem::path&) {},
         [](AudioManage& s) { return OnPaste(s, {0.25, 0.5}); }},
        {"paste of a clipboard that cannot be looked at (a link to itself)",
         [](const std::filesystem::path& clipboard) { std::filesystem::create_symlink(clipboard, clipboard); },
         [](AudioManage& s) { return OnPaste(s, {0.25, 0.5}); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Open(kRate, 2, original_);
        // The fade and its undo leave a version that can be redone: two versions with the history
        // at index 0.
        ASSERT_TRUE(OnFadeIn(session_, {0.0, 0.5}).status);
        ASSERT_TRUE(session_.Undo());
        std::filesystem::remove(session_.ClipboardPath());
        row.prepareClipboard(session_.ClipboardPath());
        // Taken after the fade, the undo and the clipboard's preparation, so only the edit under
        // test can make a difference.
        const auto before = test::Snapshot(work_.path());
        const EditResult result = row.edit(session_);
        ASSERT_TRUE(result.status) << result.status.message();
        EXPECT_FALSE(result.newVersion);
        // The count alone would not catch a wrongly written version: it would replace the redo
        // version and the count would still be 2. The index would then be 1, so both are checked.
        EXPECT_EQ(session_.historyIndex(), 0);
        EXPECT_EQ(session_.versionCount(), 2);
        EXPECT_TRUE(test::Snapshot(work_.path()) == before) << "a file was written or removed";
    }
}

// The version cannot take its name (a folder stands there): the cut fails and the clipboard
// holds what it held before, or stays absent.
TEST_F(ClipboardEditsTest, FailedCutKeepsTheClipboard) {
    for (const bool hadClipboard : {true, false}) {
        SCOPED_TRACE(hadClipboard ? "with a clipboard" : "without a clipboard");
        Open(kRate, 2, original_);
        std::filesystem::remove(session_.ClipboardPath());
        if (hadClipboard) {
            ASSERT_TRUE(OnCopy(session_, {0.1, 0.2}).status);
        }
        const auto before = test::Snapshot(work_.path());
        // A file cannot take the place of a folder, and the entry inside keeps a plain remove from
        // clearing the way, so the cut has to fail when it writes its version.
        std::filesystem::create_directories(session_.NextVersionPath() / "blocker");
        const EditResult result = OnCut(session_, {0.25, 0.5});
        EXPECT_EQ(result.status.kind(), ErrorKind::WriteFailed);
        EXPECT_FALSE(result.newVersion);
        EXPECT_EQ(session_.versionCount(), 1);
        // The blocking folder was made after the first snapshot and has to go before the second,
        // or the two would differ because of the test itself.
        std::filesystem::remove_all(session_.NextVersionPath());
        EXPECT_TRUE(test::Snapshot(work_.path()) == before) << "the clipboard changed or a file was left";
    }
}

TEST_F(ClipboardEditsTest, BusySessionRefusesEveryEdit) {
    // The lease has to stay in a named variable: it holds the session until the end of the scope,
    // and every call below must find the session taken.
    const ActivityLease exporting = session_.TakeActivity(Activity::Exporting);
    // The list is built in full before the loop body runs, so all five edits are tried one after
    // another under the same lease.
    for (const EditResult& r : {OnCopy(session_, {0, 1}), OnCut(session_, {0, 1}), OnPaste(session_, {0, 1}),
                                InsertSilence(session_, {0, 0}, 1.0), InsertPreparedFile(session_, {0, 0})}) {
        EXPECT_EQ(r.status.kind(), ErrorKind::Busy);
        EXPECT_FALSE(r.newVersion);
    }
    EXPECT_EQ(session_.versionCount(), 1);
    // Copy and cut are among the refused edits, and neither may have touched the clipboard before
    // it was turned away.
    EXPECT_FALSE(std::filesystem::exists(session_.ClipboardPath()));
}

struct InsertRow {
    const char* name;
    int rate;
    int channels;
};

TEST_F(ClipboardEditsTest, InsertedFilesAreConvertedToTheWorkingFormatBeforeTheSplice) {
    // The rows need, in turn, a new rate and a second channel, only the second channel, and no
    // conversion at all.
    const InsertRow rows[] = {{"22,050 Hz mono", 22050, 1}, {"44,100 Hz mono", 44100, 1}, {"44,100 Hz stereo", 44100, 2}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Open(kRate, 2, original_);
        const auto file = work_.path() / ("in-" + std::to_string(row.rate) + "-" + std::to_string(row.channels) + ".wav");
        ASSERT_TRUE(test::MakeTone(file, row.rate, row.channels, 0.5, 660.0));
        // What the inserted audio must be: the file's samples in the working format.
        const auto decoded = work_.path() / "decoded.raw";
        // The reference is made by a separate decode followed by ConvertPcmFile, and the version
        // must contain exactly these samples.
        const auto expected = work_.path() / "expected.raw";
        ASSERT_TRUE(test::WritePcm(decoded, test::FfmpegDecode(file)));
        ASSERT_TRUE(ConvertPcmFile(decoded, {row.rate, row.channels}, expected, {kRate, 2}));
        const Samples inserted = test::ReadPcm(expected);
        // Half a second is 44,100 samples in the working format. Four samples, or two frames, are
        // allowed for the edges of decoding and resampling.
        EXPECT_NEAR(static_cast<double>(inserted.size()), static_cast<double>(At(0.5)), 4.0);

        // insert1.pcm is the work file between decoding and conversion, and it must be gone once
        // the insertion is over.
        ASSERT_TRUE(PrepareInsertFile(file, session_.InsertPath(), work_.path() / "insert1.pcm", kRate, 2));
        const EditResult result = InsertPreparedFile(session_, {0.5, 0.5});
        ASSERT_TRUE(result.status) << result.status.message();
        EXPECT_TRUE(Current() == Join(Slice(original_, 0, At(0.5)), inserted, Slice(original_, At(0.5), At(1))));
        EXPECT_NEAR(result.selection.start, 0.5, 1e-9);
        // The sample count is divided by the two channels and then by the rate: 44,100 / 2 /
        // 44,100 is 0.5 s, so the selection would end at 1.0.
        EXPECT_NEAR(result.selection.end, 0.5 + static_cast<double>(inserted.size()) / 2 / kRate, 1e-9);
        EXPECT_FALSE(std::filesystem::exists(work_.path() / "insert1.pcm"));
        ExpectSummaryMatches();
    }
}

TEST_F(ClipboardEditsTest, FailedInsertDecodeSplicesNothing) {
    const auto good = work_.path() / "good.wav";
    const auto broken = work_.path() / "broken.mp3";
    ASSERT_TRUE(test::MakeTone(good, 22050, 1, 0.2));
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // decoder opens the file.
    std::ofstream(broken) << "not audio at all";
    ASSERT_TRUE(PrepareInsertFile(good, session_.InsertPath(), work_.path() / "insert1.pcm", kRate, 2));

    // A later job that fails must not leave the earlier file to be spliced.
    EXPECT_FALSE(PrepareInsertFile(broken, session_.InsertPath(), work_.path() / "insert1.pcm", kRate, 2));
    // The earlier good audio has to be gone, since InsertPreparedFile would otherwise splice it as
    // if it were the broken file's.
    EXPECT_FALSE(std::filesystem::exists(session_.InsertPath()));
    const EditResult result = InsertPreparedFile(session_, {0.5, 0.5});
    EXPECT_FALSE(result.status);
    EXPECT_FALSE(result.newVersion);
    EXPECT_EQ(session_.versionCount(), 1);
    EXPECT_TRUE(Current() == original_);
}

// Asks for the session while an edit is committing its version, as an export started on
// another thread at that moment would.
class ExportDuringCommit final : public IHistoryObserver {
public:
    explicit ExportDuringCommit(AudioManage& session, std::filesystem::path folder)
        : session_(session), folder_(std::move(folder)) {}
    // The session calls this in the middle of an edit, on the edit's own thread. The export
    // therefore has to be refused at once; waiting for the session to become free would never end.
    void VersionAdded(int) override {
        refusals.push_back(session_.ExportToFile(session_.BuildExportRequest(folder_, "during", 0)));
    }
    void VersionsDiscarded(int) override {}
    void Reset() override {}
    std::vector<Status> refusals;

private:
    // Only borrowed: the session has to outlive this observer, and the observer has to be taken
    // off the session before it is destroyed.
    AudioManage& session_;
    std::filesystem::path folder_;
};

TEST_F(ClipboardEditsTest, AnEditHoldsTheSessionForItsWholeRun) {
    ExportDuringCommit exporter(session_, work_.path());
    session_.SetHistoryObserver(&exporter);
    ASSERT_TRUE(OnCut(session_, {0.25, 0.5}).status);
    ASSERT_TRUE(InsertSilence(session_, {0.1, 0.1}, 0.5).status);
    // The exporter is a local object while the session belongs to the fixture and lives longer, so
    // the pointer must not stay behind.
    session_.SetHistoryObserver(nullptr);
    // One refusal for each of the two edits, as each adds one version.
    ASSERT_EQ(exporter.refusals.size(), 2u);
    for (const Status& refused : exporter.refusals) {
        EXPECT_EQ(refused.kind(), ErrorKind::Busy);
        EXPECT_EQ(refused.message(), "an edit is running");
    }
    EXPECT_FALSE(session_.IsBusy());
}

TEST_F(ClipboardEditsTest, InsertJobRunsOnItsOwnThreadAndReportsWhenDone) {
    const auto file = work_.path() / "tone.flac";
    ASSERT_TRUE(test::MakeTone(file, 22050, 1, 0.3));
    // The caller takes the lease before the job starts and keeps it while the job writes to the
    // session's InsertPath.
    ActivityLease lease = session_.TakeActivity(Activity::Inserting);
    ASSERT_TRUE(lease);
    const Status done = test::OnJobThread([&](JobControl job) { return PrepareInsertFile(session_, file, std::move(job)); });
    ASSERT_TRUE(done) << done.message();
    const auto samples = test::ReadPcm(session_.InsertPath());
    // The file has 6,615 mono samples at 22,050 Hz. Twice the rate and twice the channels make
    // 26,460, which shows that the job converts as well as decodes.
    EXPECT_NEAR(static_cast<double>(samples.size()), static_cast<double>(At(0.3)), 4.0);
}

// The session is Inserting from the start of the job until its outcome is dropped: nothing
// else takes it between the decode and the splice, which runs under the job's lease.
TEST_F(ClipboardEditsTest, AnInsertionHoldsTheSessionFromItsDecodeToItsSplice) {
    const auto file = work_.path() / "tone.flac";
    ASSERT_TRUE(test::MakeTone(file, 22050, 1, 0.3));
    // Held in an optional so that the test can end the lease at a chosen point with reset()
    // instead of at the end of the scope.
    std::optional<ActivityLease> lease = session_.TakeActivity(Activity::Inserting);
    ASSERT_TRUE(*lease);
    EXPECT_EQ(session_.activity(), Activity::Inserting);  // taken before the thread runs
    const Status prepared =
        test::OnJobThread([&](JobControl job) { return PrepareInsertFile(session_, file, std::move(job)); });
    ASSERT_TRUE(prepared) << prepared.message();
    EXPECT_EQ(session_.activity(), Activity::Inserting);  // decoded, not yet spliced

    // Each entry tries a different way into the session while the insertion holds it, and reduces
    // its result to a Status so that one loop can check them all.
    const std::pair<const char*, std::function<Status()>> others[] = {
        {"another insertion", [&] { return session_.TakeActivity(Activity::Inserting).status(); }},
        {"an import",
         [&] {
             AudioInfo info;
             return session_.ImportFile(file, info);
         }},
        {"an export", [&] { return session_.ExportToFile(session_.BuildExportRequest(work_.path(), "out", 0)); }},
        {"an edit", [&] { return OnCut(session_, {0.0, 0.5}).status; }},
        {"a splice without the lease", [&] { return InsertPreparedFile(session_, {0.5, 0.5}).status; }},
        {"playback", [&] { return session_.Play(0.0, 1.0, nullptr); }},
    };
    for (const auto& [name, run] : others) {
        const Status refused = run();
        EXPECT_EQ(refused.kind(), ErrorKind::Busy) << name << ": " << refused.message();
        // The refusal has to name what holds the session, not just say that it is busy.
        EXPECT_NE(refused.message().find("an insertion"), std::string::npos) << name << ": " << refused.message();
    }
    EXPECT_EQ(session_.versionCount(), 1);

    // An empty lease proves nothing and is refused like no lease; only the one that took the
    // session lets the splice through.
    EXPECT_EQ(InsertPreparedFile(session_, {0.5, 0.5}, ActivityLease()).status.kind(), ErrorKind::Busy);
    const EditResult spliced = InsertPreparedFile(session_, {0.5, 0.5}, *lease);
    ASSERT_TRUE(spliced.status) << spliced.status.message();
    // The original second and the inserted 0.3 s make 1.3 s, with a millisecond allowed for the
    // edges of the decoded tone.
    EXPECT_NEAR(session_.GetCurrentDuration(), 1.3, 1e-3);
    // The splice only borrows the lease. The session stays Inserting until the owner drops it,
    // which the reset below does.
    EXPECT_EQ(session_.activity(), Activity::Inserting);
    lease.reset();
    EXPECT_FALSE(session_.IsBusy());
}

}  // namespace
}  // namespace vt
