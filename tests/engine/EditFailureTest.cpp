#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <map>

#include "engine/ClipboardEdits.h"
#include "engine/Effects.h"
#include "engine/InsertFileJob.h"
#include "tests/engine/EditFixture.h"

namespace vt {
namespace {

using test::Join;
using test::Loud;
using test::Samples;

// Every file of the working folder with its content.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files[entry.path().filename().string()] = test::ReadText(entry.path());
    }
    return files;
}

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

// Each edit runs in a child process whose files may not grow past 120,000 bytes, smaller
// than what any of them writes: the disk is full in the middle of the edit.
TEST_F(EditFailureTest, FullDiskDuringAnEditChangesNothing) {
    const FailureRow rows[] = {
        {"copy", [](AudioManage& s) { return OnCopy(s, {0, 1}); }},
        {"cut", [](AudioManage& s) { return OnCut(s, {0.2, 0.3}); }},
        {"paste", [](AudioManage& s) { return OnPaste(s, {0.5, 0.5}); }},
        {"silence", [](AudioManage& s) { return InsertSilence(s, {0.5, 0.5}, 1.0); }},
        {"insert file", [](AudioManage& s) { return InsertPreparedFile(s, {0.5, 0.5}); }},
        {"fade in", [](AudioManage& s) { return OnFadeIn(s, {0, 1}); }},
        {"fade out", [](AudioManage& s) { return OnFadeOut(s, {0, 1}); }},
        {"remove silence", [](AudioManage& s) { return RemoveSilence(s, {0, 1}); }},
    };
    const auto before = Snapshot(work_.path());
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
        EXPECT_TRUE(Snapshot(work_.path()) == before) << "a file changed, appeared or was left behind";
    }
}

}  // namespace
}  // namespace vt
