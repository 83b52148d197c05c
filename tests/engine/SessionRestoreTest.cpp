// The session journal and restoring from it: a session killed at any point of an editing
// chain comes back exactly as after its last completed step; a journal that is torn or that
// names files which are not there (or not those files) is never trusted past what is whole.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "base/FileHelpers.h"
#include "base/WriteFaults.h"
#include "engine/AudioManage.h"
#include "engine/ClipboardEdits.h"
#include "engine/Effects.h"
#include "engine/PeakLoader.h"
#include "engine/SessionJournal.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FifoWatchdog.h"
#include "tests/support/TestSupport.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

// The chain every kill row runs a prefix of. One second of 44,100 Hz stereo.
using Step = std::function<Status(AudioManage&, const fs::path& source, const fs::path& out)>;
struct ChainStep {
    const char* name;
    Step run;
};

Status Edited(const EditResult& result) { return result.status; }

const ChainStep kChain[] = {
    {"import",
     [](AudioManage& s, const fs::path& source, const fs::path&) {
         AudioInfo info;
         if (Status st = s.ImportFile(source, info); !st) return st;
         s.AdoptImport(info);
         return Status::Ok();
     }},
    {"cut", [](AudioManage& s, const fs::path&, const fs::path&) { return Edited(OnCut(s, {0.1, 0.3})); }},
    {"paste", [](AudioManage& s, const fs::path&, const fs::path&) { return Edited(OnPaste(s, {0.5, 0.5})); }},
    {"fade", [](AudioManage& s, const fs::path&, const fs::path&) { return Edited(OnFadeOut(s, {0.2, 0.9})); }},
    {"undo",
     [](AudioManage& s, const fs::path&, const fs::path&) {
         return s.Undo() ? Status::Ok() : Status::Fail(ErrorKind::InvalidArgument, "undo did nothing");
     }},
    {"insert silence",
     [](AudioManage& s, const fs::path&, const fs::path&) { return Edited(InsertSilence(s, {0.4, 0.4}, 0.5)); }},
    {"export",
     [](AudioManage& s, const fs::path&, const fs::path& out) {
         return s.ExportToFile(s.BuildExportRequest(out, "take", std::time(nullptr)));
     }},
};
constexpr int kChainLength = static_cast<int>(std::size(kChain));

Status RunChain(AudioManage& session, int steps, const fs::path& source, const fs::path& out) {
    for (int i = 0; i < steps; ++i) {
        if (Status s = kChain[i].run(session, source, out); !s) return s;
    }
    return Status::Ok();
}

// Where the child dies: during `step` at its nth write or nth move into place, or right after
// it completed.
enum class KillAt { Write, Rename, AfterStep };
struct KillRow {
    const char* name;
    int step;
    KillAt at;
    long n;
};

const KillRow kKillRows[] = {
    {"during the import's decode", 0, KillAt::Write, 1},
    {"right after the import", 0, KillAt::AfterStep, 0},
    {"during the cut's version write", 1, KillAt::Write, 1},
    {"during the cut, between clipboard and version", 1, KillAt::Rename, 2},
    {"right after the paste's commit", 2, KillAt::AfterStep, 0},
    // The version and its summary are in place, the journal naming them is not.
    {"between the fade's version and its journal", 3, KillAt::Rename, 3},
    {"during undo (its journal write)", 4, KillAt::Write, 1},
    {"right after undo", 4, KillAt::AfterStep, 0},
    {"during insert silence, over the redo version", 5, KillAt::Write, 1},
    {"during export", 6, KillAt::Write, 1},
};

class SessionRestoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::MakeTone(source_, 44100, 2, 1.0, 440.0));
        for (const fs::path& dir : {work_, out_, referenceWork_, referenceOut_}) fs::create_directories(dir);
    }

    // The files a restored session may hold: its versions, their summaries, the clipboard and
    // the journal; nothing temporary.
    static void ExpectOnlySessionFiles(const fs::path& folder, int versions) {
        for (const auto& [name, content] : test::Snapshot(folder)) {
            const fs::path file(name);
            const std::string stem = file.stem().string();
            const bool version = (file.extension() == ".pcm" || file.extension() == ".peaks") &&
                                 stem.find_first_not_of("0123456789") == std::string::npos &&
                                 std::stoi(stem) < versions;
            EXPECT_TRUE(version || name == kJournalFileName || name == kClipboardFileName) << name << " was kept";
        }
    }

    // `restored` holds the same history as `reference`, file for file, byte for byte.
    static void ExpectSameHistory(AudioManage& restored, AudioManage& reference) {
        ASSERT_EQ(restored.versionCount(), reference.versionCount());
        EXPECT_EQ(restored.historyIndex(), reference.historyIndex());
        for (int n = 0; n < reference.versionCount(); ++n) {
            EXPECT_TRUE(test::ReadText(restored.GetVersionPath(n)) == test::ReadText(reference.GetVersionPath(n)))
                << "version " << n << " differs";
        }
        EXPECT_EQ(fs::exists(restored.ClipboardPath()), fs::exists(reference.ClipboardPath()));
        if (fs::exists(reference.ClipboardPath())) {
            EXPECT_TRUE(test::ReadText(restored.ClipboardPath()) == test::ReadText(reference.ClipboardPath()))
                << "the clipboard differs";
        }
        EXPECT_EQ(restored.info().sampleRate, 44100);
        EXPECT_EQ(restored.info().channels, 2);
        EXPECT_EQ(restored.info().sourcePath, reference.info().sourcePath);
        // Undo and redo walk the same history: redo is there exactly where it was.
        const bool canRedo = reference.historyIndex() < reference.versionCount() - 1;
        EXPECT_EQ(restored.Redo(), canRedo);
        if (canRedo) {
            EXPECT_TRUE(restored.Undo());
        }
        EXPECT_EQ(restored.Undo(), reference.historyIndex() > 0);
    }

    ScopedTempFolder root_{"vt-restore"};
    fs::path source_ = root_.path() / "take.wav";
    fs::path work_ = root_.path() / "work";
    fs::path out_ = root_.path() / "out";
    fs::path referenceWork_ = root_.path() / "reference-work";
    fs::path referenceOut_ = root_.path() / "reference-out";
};

TEST_F(SessionRestoreTest, AKillAnywhereInTheChainRestoresTheLastCompletedStep) {
    for (const KillRow& row : kKillRows) {
        SCOPED_TRACE(row.name);
        for (const fs::path& dir : {work_, out_, referenceWork_, referenceOut_}) {
            fs::remove_all(dir);
            fs::create_directories(dir);
        }
        const int wait = test::RunForked([&] {
            AudioManage session(work_);
            session.KeepJournal();
            if (!RunChain(session, row.step, source_, out_)) return 2;
            if (row.at == KillAt::Write) write_faults::KillAtNthWrite(row.n);
            if (row.at == KillAt::Rename) write_faults::KillAtNthRename(row.n);
            (void)kChain[row.step].run(session, source_, out_);
            if (row.at == KillAt::AfterStep) ::raise(SIGKILL);
            return 3;  // the step ended before the kill point
        });
        ASSERT_TRUE(WIFSIGNALED(wait)) << "exit " << (WIFEXITED(wait) ? WEXITSTATUS(wait) : -1);
        EXPECT_EQ(WTERMSIG(wait), SIGKILL);
        EXPECT_TRUE(test::Snapshot(out_).empty()) << "a partial export was left";

        const int completed = row.step + (row.at == KillAt::AfterStep ? 1 : 0);
        AudioManage reference(referenceWork_);
        ASSERT_TRUE(RunChain(reference, completed, source_, referenceOut_));

        const std::optional<JournalRecord> found = FindRestorableSession(work_);
        if (completed == 0) {
            EXPECT_FALSE(found) << "a session that never completed its import was offered";
            continue;
        }
        ASSERT_TRUE(found);
        AudioManage restored(work_);
        restored.KeepJournal();
        ASSERT_TRUE(restored.Restore(*found));
        ExpectOnlySessionFiles(work_, restored.versionCount());
        ExpectSameHistory(restored, reference);
        restored.DeleteWorkingFiles();
    }
}

TEST_F(SessionRestoreTest, ARestoredSessionEditsOnAndItsClipboardAndWindowStateCameBack) {
    {
        AudioManage first(work_);
        first.KeepJournal();
        ASSERT_TRUE(RunChain(first, 5, source_, out_));  // up to the undo: a redo version waits
        ASSERT_TRUE(OnCopy(first, {0.0, 0.25}).status);
        first.SetWindowState("name=take\nselection=0.1 0.2 % done");
        // The process ends here without closing the session, as in a crash.
    }
    const std::optional<JournalRecord> found = FindRestorableSession(work_);
    ASSERT_TRUE(found);
    AudioManage restored(work_);
    restored.KeepJournal();
    ASSERT_TRUE(restored.Restore(*found));
    EXPECT_EQ(restored.windowState(), "name=take\nselection=0.1 0.2 % done");
    EXPECT_EQ(test::ReadPcm(restored.ClipboardPath()).size(), 0.25 * 44100 * 2);
    EXPECT_EQ(restored.historyIndex(), 2);
    EXPECT_EQ(restored.versionCount(), 4);

    // A paste of the kept clipboard replaces the redo version, and the journal follows.
    ASSERT_TRUE(OnPaste(restored, {0.0, 0.0}).status);
    const std::optional<JournalRecord> after = FindRestorableSession(work_);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->versions.size(), 4u);
    EXPECT_EQ(after->historyIndex, 3);
    EXPECT_EQ(after->versions[3].file.bytes, GetFileSize64(restored.GetVersionPath(3)));
}

TEST_F(SessionRestoreTest, EveryCommittedVersionIsFlushedAndMarkedDurable) {
    AudioManage session(work_);
    session.KeepJournal();
    ASSERT_TRUE(RunChain(session, 4, source_, out_));
    session.WaitForDurability();
    const std::optional<JournalRecord> record = ReadJournal(work_);
    ASSERT_TRUE(record);
    ASSERT_EQ(record->versions.size(), 4u);
    for (const JournalVersion& version : record->versions) EXPECT_TRUE(version.durable);

    // Closing removes the journal, and nothing the syncer does afterwards brings it back.
    ASSERT_TRUE(session.Close());
    session.WaitForDurability();
    EXPECT_FALSE(fs::exists(work_ / kJournalFileName));
}

// A journal the previous build wrote: slots sealed with FNV-1a over their text alone, the
// clipboard without a durable mark. It restores as it did, and its first rewrite is of the
// current format.
TEST_F(SessionRestoreTest, AJournalOfThePreviousFormatStillRestores) {
    {
        AudioManage first(work_);
        first.KeepJournal();
        ASSERT_TRUE(RunChain(first, 4, source_, out_));
        ASSERT_TRUE(OnCopy(first, {0.0, 0.25}).status);
        first.WaitForDurability();
    }
    const fs::path journal = work_ / kJournalFileName;
    const std::size_t slotBytes = fs::file_size(journal) / 2;
    std::string text = FormatJournal(*ReadJournal(work_), slotBytes);
    text.replace(0, text.find('\n'), "vellumtone-session-journal 2");
    const std::size_t clipboardEnd = text.find('\n', text.find("\nclipboard ") + 1);
    text.erase(clipboardEnd - 2, 2);  // " 1": the durable mark
    text.erase(text.rfind("checksum "));
    std::uint64_t fnv = 14695981039346656037ull;
    for (const unsigned char c : text) fnv = (fnv ^ c) * 1099511628211ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(fnv));
    text += std::string("checksum ") + hex + "\n";
    text.resize(slotBytes, '\0');
    std::ofstream(journal, std::ios::binary | std::ios::trunc) << std::string(slotBytes, '\0') << text;

    const std::optional<JournalRecord> found = FindRestorableSession(work_);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->versions.size(), 4u);
    EXPECT_EQ(found->historyIndex, 3);
    EXPECT_TRUE(found->versions[3].durable);
    EXPECT_EQ(found->clipboard.bytes, GetFileSize64(work_ / kClipboardFileName));
    EXPECT_FALSE(found->clipboardDurable);
    AudioManage restored(work_);
    restored.KeepJournal();
    ASSERT_TRUE(restored.Restore(*found));
    restored.WaitForDurability();
    EXPECT_EQ(test::ReadText(journal).rfind("vellumtone-session-journal 3\n", 0), 0u);
    EXPECT_TRUE(ReadJournal(work_)->clipboardDurable);
}

TEST_F(SessionRestoreTest, AJournalNotWorthTrustingRestoresOnlyWhatIsWhole) {
    struct Damage {
        const char* name;
        std::function<void(const fs::path& work)> apply;
        int versions;  // whole versions left to restore; 0: nothing is offered
        int index;
        bool clipboard;
    };
    const auto journal = [](const fs::path& work) { return work / kJournalFileName; };
    // The change is made to the record in each slot.
    const auto rewrite = [journal](const fs::path& work, const std::function<void(std::string&)>& change) {
        std::string text = test::ReadText(journal(work));
        const std::size_t slotBytes = text.size() / 2;
        for (std::size_t slot = 0; slot < 2; ++slot) {
            std::string record = text.substr(slot * slotBytes, slotBytes);
            change(record);
            text.replace(slot * slotBytes, slotBytes, record);
        }
        std::ofstream(journal(work), std::ios::binary | std::ios::trunc) << text;
    };
    // The newest record, changed, written as the whole journal (one record, no slots).
    const auto rerecord = [journal](const fs::path& work, const std::function<void(JournalRecord&)>& change) {
        JournalRecord record = *ReadJournal(work);
        change(record);
        std::ofstream(journal(work), std::ios::binary | std::ios::trunc) << FormatJournal(record);
    };
    // A file of the same length as `name` elsewhere, and the journal naming it: the link a
    // hostile user plants in place of `name` then matches what the journal says.
    const auto plantLink = [rerecord, this](const fs::path& work, const char* name, int version) {
        const fs::path elsewhere = root_.path() / (std::string("elsewhere-") + name);
        fs::copy_file(work / name, elsewhere, fs::copy_options::overwrite_existing);
        fs::remove(work / name);
        fs::create_symlink(elsewhere, work / name);
        struct stat st {};
        ASSERT_EQ(::stat(elsewhere.c_str(), &st), 0);
        const FileMark mark{static_cast<std::int64_t>(st.st_size), static_cast<std::uint64_t>(st.st_ino)};
        rerecord(work, [&](JournalRecord& r) { (version < 0 ? r.clipboard : r.versions[version].file) = mark; });
    };
    const Damage rows[] = {
        {"intact", [](const fs::path&) {}, 4, 3, true},
        {"truncated", [&](const fs::path& w) { fs::resize_file(journal(w), fs::file_size(journal(w)) / 2); }, 0, 0, false},
        {"zero bytes", [&](const fs::path& w) { fs::resize_file(journal(w), 0); }, 0, 0, false},
        {"garbage", [&](const fs::path& w) { std::ofstream(journal(w)) << "\x7f" "ELF garbage\n\n\nchecksum 0\n"; }, 0, 0, false},
        {"missing", [&](const fs::path& w) { fs::remove(journal(w)); }, 0, 0, false},
        {"one changed byte",
         [&](const fs::path& w) { rewrite(w, [](std::string& t) { t[t.find("index ") + 6] ^= 1; }); }, 0, 0, false},
        {"another format",
         [&](const fs::path& w) { rewrite(w, [](std::string& t) { t.replace(t.find(" 3\n"), 3, " 9\n"); }); }, 0, 0, false},
        // A crash tore the newest record: the other slot's, from before the copy, is whole.
        {"the newest slot torn",
         [&](const fs::path& w) {
             std::string text = test::ReadText(journal(w));
             const std::size_t slotBytes = text.size() / 2;
             const auto sequenceAt = [&](std::size_t slot) {
                 const std::size_t at = text.find("sequence ", slot * slotBytes) + 9;
                 return std::stoull(text.substr(at, text.find('\n', at) - at));
             };
             const std::size_t newest = sequenceAt(0) > sequenceAt(1) ? 0 : 1;
             text[text.find("index ", newest * slotBytes) + 6] ^= 1;
             std::ofstream(journal(w), std::ios::binary | std::ios::trunc) << text;
         },
         4, 3, false},
        // Settings no import makes, in a journal whose checksum is right.
        {"0-bit samples", [&](const fs::path& w) { rerecord(w, [](JournalRecord& r) { r.info.bitsPerSample = 0; }); }, 0, 0, false},
        {"-16-bit samples", [&](const fs::path& w) { rerecord(w, [](JournalRecord& r) { r.info.bitsPerSample = -16; }); }, 0, 0, false},
        {"-5 frames", [&](const fs::path& w) { rerecord(w, [](JournalRecord& r) { r.info.frames = -5; }); }, 0, 0, false},
        {"a file type no import takes",
         [&](const fs::path& w) { rerecord(w, [](JournalRecord& r) { r.info.formatCode = 200; }); }, 0, 0, false},
        {"the code that means no accepted type",
         [&](const fs::path& w) { rerecord(w, [](JournalRecord& r) { r.info.formatCode = kUnsupportedFileType; }); }, 0, 0,
         false},
        // A type accepted after that code was chosen has a code above it.
        {"an Opus source",
         [&](const fs::path& w) { rerecord(w, [](JournalRecord& r) { r.info.formatCode = GetFileTypeCode("a.opus"); }); },
         4, 3, true},
        {"a source of -1 bytes", [&](const fs::path& w) { rerecord(w, [](JournalRecord& r) { r.info.sourceSize = -1; }); }, 0, 0, false},
        {"an index past the versions", [&](const fs::path& w) { rerecord(w, [](JournalRecord& r) { r.historyIndex = 4; }); }, 0, 0, false},
        {"an export past the versions", [&](const fs::path& w) { rerecord(w, [](JournalRecord& r) { r.exportedIndex = 4; }); }, 0, 0, false},
        // Files another user planted: links are not followed, and neither link nor foreign
        // file is taken, even when the journal names what they point to.
        {"version 1 a link to a file the journal names", [&](const fs::path& w) { plantLink(w, "1.pcm", 1); }, 1, 0, true},
        {"the clipboard a link to a file the journal names",
         [&](const fs::path& w) { plantLink(w, kClipboardFileName, -1); }, 4, 3, false},
        {"the journal a link to a journal elsewhere",
         [&](const fs::path& w) {
             fs::rename(journal(w), root_.path() / "elsewhere.journal");
             fs::create_symlink(root_.path() / "elsewhere.journal", journal(w));
         },
         0, 0, false},
        {"version 2 owned by another user",
         [](const fs::path& w) {
             // Only root can give a file away; elsewhere this row is the intact one.
             if (::geteuid() == 0) {
                 ASSERT_EQ(::chown((w / "2.pcm").c_str(), 65534, 65534), 0);
             }
         },
         ::geteuid() == 0 ? 2 : 4, ::geteuid() == 0 ? 1 : 3, true},
        {"a whole journal of a format no import makes",
         [&](const fs::path& w) {
             JournalRecord record = *ReadJournal(w);
             record.info.channels = 64;
             std::ofstream(journal(w), std::ios::binary | std::ios::trunc) << FormatJournal(record);
         },
         0, 0, false},
        {"version 2 missing", [](const fs::path& w) { fs::remove(w / "2.pcm"); }, 2, 1, true},
        {"version 3 a frame short",
         [](const fs::path& w) { fs::resize_file(w / "3.pcm", fs::file_size(w / "3.pcm") - 4); }, 3, 2, true},
        // As a commit over a redo version replaces it: the new file exists before the old goes.
        {"version 1 replaced by a file of the same length",
         [](const fs::path& w) {
             std::ofstream(w / "1.pcm.new", std::ios::binary) << test::ReadText(w / "1.pcm");
             fs::rename(w / "1.pcm.new", w / "1.pcm");
         },
         1, 0, true},
        {"version 0 gone", [](const fs::path& w) { fs::remove(w / "0.pcm"); }, 0, 0, false},
        {"clipboard changed", [](const fs::path& w) { std::ofstream(w / kClipboardFileName, std::ios::app) << "xxxx"; }, 4,
         3, false},
    };
    for (const Damage& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(work_);
        fs::create_directories(work_);
        {
            AudioManage session(work_);
            session.KeepJournal();
            ASSERT_TRUE(RunChain(session, 4, source_, out_));  // versions 0 to 3, the fade current
            session.WaitForDurability();  // so the copy's record is the last one written
            ASSERT_TRUE(OnCopy(session, {0.0, 0.1}).status);
        }
        row.apply(work_);
        const std::optional<JournalRecord> found = FindRestorableSession(work_);
        ASSERT_EQ(found.has_value(), row.versions > 0);
        if (!found) continue;
        AudioManage restored(work_);
        restored.KeepJournal();
        ASSERT_TRUE(restored.Restore(*found));
        EXPECT_EQ(restored.versionCount(), row.versions);
        EXPECT_EQ(restored.historyIndex(), row.index);
        EXPECT_EQ(fs::exists(restored.ClipboardPath()), row.clipboard);
        ExpectOnlySessionFiles(work_, row.versions);
        // What was restored is what a later restore finds again.
        const std::optional<JournalRecord> again = FindRestorableSession(work_);
        ASSERT_TRUE(again);
        EXPECT_EQ(static_cast<int>(again->versions.size()), row.versions);
    }
}

// A FIFO or a socket under a working file's name is no file of the session: nothing waits on
// it (opening a FIFO to read waits for a writer), the restore takes nothing of it and removes
// it with the other files it does not name, and the close leaves nothing behind.
TEST_F(SessionRestoreTest, WhatIsNoRegularFileIsNeitherRestoredNorWaitedOn) {
    struct Row {
        const char* name;
        bool fifo;     // else a socket
        int versions;  // whole versions left to restore; 0: nothing is offered
        int index;
        bool clipboard;
    };
    const Row rows[] = {
        {"1.peaks", true, 4, 3, true},
        {"3.peaks", false, 4, 3, true},
        {"2.pcm", true, 2, 1, true},
        {kClipboardFileName, true, 4, 3, false},
        {kJournalFileName, true, 0, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(work_);
        fs::create_directories(work_);
        {
            AudioManage session(work_);
            session.KeepJournal();
            ASSERT_TRUE(RunChain(session, 4, source_, out_));  // versions 0 to 3, the fade current
            session.WaitForDurability();
            ASSERT_TRUE(OnCopy(session, {0.0, 0.1}).status);
        }
        const fs::path planted = work_ / row.name;
        fs::remove(planted);
        ASSERT_TRUE(row.fifo ? test::MakeFifo(planted) : test::MakeSocketFile(planted));
        test::FifoWatchdog watchdog({planted});
        // As the editor starts: the journal kept from the start, the restore offered, else
        // the folder emptied.
        AudioManage restored(work_);
        restored.KeepJournal();
        const std::optional<JournalRecord> found = FindRestorableSession(work_);
        ASSERT_EQ(found.has_value(), row.versions > 0);
        if (!found) restored.DeleteWorkingFiles();
        if (found) {
            ASSERT_TRUE(restored.Restore(*found));
            EXPECT_EQ(restored.versionCount(), row.versions);
            EXPECT_EQ(restored.historyIndex(), row.index);
            EXPECT_EQ(fs::is_regular_file(restored.ClipboardPath()), row.clipboard);
            EXPECT_FALSE(fs::exists(fs::symlink_status(planted)) && !fs::is_regular_file(fs::symlink_status(planted)))
                << "the restore kept it";
            ExpectOnlySessionFiles(work_, row.versions);
            // The waveform of every version: its summary read, or built again where it is gone.
            for (int n = 0; n < restored.versionCount(); ++n) {
                EXPECT_FALSE(LoadPeakLevels(restored.GetVersionPath(n), 2, 0).empty()) << "version " << n;
            }
        }
        EXPECT_TRUE(restored.Close());
        EXPECT_TRUE(fs::is_empty(work_));
        EXPECT_FALSE(fs::exists(fs::symlink_status(planted)));
        EXPECT_FALSE(watchdog.Stop()) << "something waited on the FIFO";
    }
}

// Whether closing must ask: only when the current version is neither the source nor the one
// last exported. The export is recorded in the journal, so a restored session knows it too.
TEST_F(SessionRestoreTest, OnlyAVersionNeitherSourceNorExportedCountsAsUnexported) {
    {
        AudioManage session(work_);
        session.KeepJournal();
        EXPECT_FALSE(session.HasUnexportedEdits()) << "no file";
        ASSERT_TRUE(RunChain(session, 1, source_, out_));
        EXPECT_FALSE(session.HasUnexportedEdits()) << "the source itself";
        ASSERT_TRUE(OnCut(session, {0.1, 0.3}).status);
        EXPECT_TRUE(session.HasUnexportedEdits()) << "an edit";
        ASSERT_TRUE(session.ExportToFile(session.BuildExportRequest(out_, "take", 1000)));
        session.UpdateJournal();
        EXPECT_FALSE(session.HasUnexportedEdits()) << "exported";
        // Killed here.
    }
    const std::optional<JournalRecord> found = FindRestorableSession(work_);
    ASSERT_TRUE(found);
    AudioManage s(work_);
    s.KeepJournal();
    ASSERT_TRUE(s.Restore(*found));
    struct HistoryStep {
        const char* name;
        std::function<bool(AudioManage&)> run;
        bool unexported;
    };
    const HistoryStep steps[] = {
        {"restored after the export", [](AudioManage&) { return true; }, false},
        {"undone to the source", [](AudioManage& a) { return a.Undo(); }, false},
        {"redone to the exported version", [](AudioManage& a) { return a.Redo(); }, false},
        {"a new edit after it", [](AudioManage& a) { return OnFadeOut(a, {0.0, 0.5}).status.ok(); }, true},
        {"undone to the exported version", [](AudioManage& a) { return a.Undo(); }, false},
        {"back at the source", [](AudioManage& a) { return a.Undo(); }, false},
        // An edit from the source replaces the exported version: its export no longer counts.
        {"a new edit in place of the exported version", [](AudioManage& a) { return OnFadeIn(a, {0.0, 0.5}).status.ok(); }, true},
        {"undone to the source again", [](AudioManage& a) { return a.Undo(); }, false},
        {"redone to the new, unexported version", [](AudioManage& a) { return a.Redo(); }, true},
    };
    for (const HistoryStep& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(step.run(s));
        EXPECT_EQ(s.HasUnexportedEdits(), step.unexported);
    }
    EXPECT_EQ(ReadJournal(work_)->exportedIndex, -1);
}

// The journal's record after an edit names the edit's version together with the selection
// the edit leaves, before the window hands over anything; a restore shows that selection.
TEST_F(SessionRestoreTest, TheRecordAfterAnEditPairsItsVersionWithTheSelectionItLeaves) {
    AudioManage session(work_);
    session.KeepJournal();
    ASSERT_TRUE(RunChain(session, 1, source_, out_));
    session.SetWindowState("window", {0.1, 0.3});
    const EditResult cut = OnCut(session, {0.1, 0.3});
    ASSERT_TRUE(cut.status);
    ASSERT_FALSE(cut.selection == (Selection{0.1, 0.3}));
    std::optional<JournalRecord> record = ReadJournal(work_);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->historyIndex, 1);
    EXPECT_EQ(record->selection, cut.selection);

    const EditResult paste = OnPaste(session, {0.5, 0.5});
    ASSERT_TRUE(paste.status);
    record = ReadJournal(work_);
    EXPECT_EQ(record->historyIndex, 2);
    EXPECT_EQ(record->selection, paste.selection);

    session.WaitForDurability();
    const std::optional<JournalRecord> found = FindRestorableSession(work_);
    ASSERT_TRUE(found);
    AudioManage restored(work_);
    ASSERT_TRUE(restored.Restore(*found));
    EXPECT_EQ(restored.selection(), paste.selection);
}

// The journal keeps the selection as readable seconds ("0.005 0.015"); read back, they land on
// the frames the same typed times land on in the window and the CLI (halves away from zero:
// 220.5 and 661.5 frames at 44.1 kHz), and a journal written before holds the same text.
TEST_F(SessionRestoreTest, ARestoredSelectionLandsOnTheFramesOfTheSameTypedTimes) {
    {
        AudioManage first(work_);
        first.KeepJournal();
        ASSERT_TRUE(RunChain(first, 1, source_, out_));
        first.SetWindowState("window", {0.005, 0.015});
        first.WaitForDurability();
    }
    EXPECT_NE(test::ReadText(work_ / kJournalFileName).find("\nselection 0.005 0.015\n"), std::string::npos);
    const std::optional<JournalRecord> found = FindRestorableSession(work_);
    ASSERT_TRUE(found);
    AudioManage restored(work_);
    ASSERT_TRUE(restored.Restore(*found));
    const Selection selection = restored.selection();
    EXPECT_EQ(restored.GetEditRange(selection.start, selection.end), (FrameSpan{221, 662}));
}

}  // namespace
}  // namespace vt
