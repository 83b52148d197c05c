// How the editor ends when it is told to by a signal (a logout, a kill), how it refuses a user
// folder another user could have prepared, and how it shows a server's text.

#include <gtest/gtest.h>

#include <QProcess>

#include <signal.h>

#include <filesystem>
#include <fstream>

#include "app/MessageBoxSink.h"
#include "engine/SessionJournal.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

// What a signal leaves in the working folder: the session when it has edits nobody exported
// (offered back at the next start), nothing otherwise.
TEST(EndBySignal, KeepsTheWorkingFilesOnlyForUnexportedEdits) {
    ui::test::TestApp();
    ScopedTempFolder media("vt-end-media");
    ASSERT_TRUE(test::MakeTone(media.path() / "take.wav", 44100, 2, 2.0));
    struct Row {
        const char* what;
        std::vector<const char*> commands;
        bool kept;
    } rows[] = {
        {"opened, not edited", {}, false},
        {"a cut", {"cut"}, true},
        {"a cut undone", {"cut", "undo"}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScopedTempFolder work("vt-end-work");
        AudioManage session(work.path());
        session.KeepJournal();
        ui::test::ScriptedDialogs dialogs;
        ui::CMainDlg window(session, dialogs);
        ui::TrackView* panel = &window.panel();
        window.OnFilesDropped({QString::fromStdString((media.path() / "take.wav").string())});
        window.WaitForJobs();
        ASSERT_TRUE(session.hasFile());
        panel->model().ShowSelection({0.5, 1.0});
        for (const char* command : row.commands) {
            ASSERT_EQ(window.OnCommand(command), ui::CMainDlg::Route::Ran);
            window.WaitForJobs();
        }

        window.EndBySignal();
        EXPECT_TRUE(window.closed());
        EXPECT_TRUE(dialogs.tips.empty()) << "a question nobody can answer";
        EXPECT_EQ(fs::exists(work.path() / kJournalFileName), row.kept);
        EXPECT_EQ(fs::is_empty(work.path()), !row.kept);
        if (row.kept) {
            EXPECT_TRUE(FindRestorableSession(work.path()).has_value());
        }
    }
}

// The editor's process, in a private user folder.
class EditorProcess : public ::testing::Test {
public:
    EditorProcess() {
        environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(data.string()));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("VELLUMTONE_LOG_URL"), QString());
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        editor.setProcessEnvironment(environment);
    }
    ~EditorProcess() override {
        if (editor.state() == QProcess::NotRunning) return;
        editor.kill();
        editor.waitForFinished(10000);
    }

    ScopedTempFolder home{"vt-end-home"};
    fs::path data = home.path() / "data";
    fs::path temp = data / "Vellumtone" / "temp";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString program = QString::fromStdString((test::BinFolder() / "vellumtone").string());
    QProcess editor;
};

// SIGTERM, SIGINT and SIGHUP end an unedited session as a close does: nothing is left to offer.
TEST_F(EditorProcess, ASignalEndsAnUneditedSessionAsACloseDoes) {
    ASSERT_TRUE(test::MakeTone(home.path() / "take.wav", 44100, 2, 1.0));
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        editor.start(program, {QString::fromStdString((home.path() / "take.wav").string())});
        ASSERT_TRUE(editor.waitForStarted());
        // Opened and its journal settled: the state a logout finds.
        ASSERT_TRUE(ui::test::WaitUntil(
            [&] {
                const std::string journal = test::ReadText(temp / kJournalFileName);
                return journal.find("window {") != std::string::npos && journal.find(" 1\nchecksum") != std::string::npos;
            },
            20000));
        ::kill(static_cast<pid_t>(editor.processId()), signal);
        ASSERT_TRUE(editor.waitForFinished(20000));
        EXPECT_EQ(editor.exitStatus(), QProcess::NormalExit) << "killed where it stood";
        EXPECT_EQ(editor.exitCode(), 0);
        EXPECT_TRUE(fs::is_empty(temp)) << "an unedited session left files to offer back";
    }
}

// A temp folder planted as a link to another folder (a music folder) stops the start before
// anything is emptied, with the reason.
TEST_F(EditorProcess, ATempFolderThatIsALinkStopsTheStartAndNothingIsDeleted) {
    const fs::path music = home.path() / "music";
    fs::create_directories(music);
    std::ofstream(music / "song.flac") << "the user's own file";
    fs::create_directories(data / "Vellumtone");
    fs::create_directory_symlink(music, temp);
    editor.start(program, {});
    ASSERT_TRUE(editor.waitForFinished(20000));
    EXPECT_EQ(editor.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(editor.exitCode(), 1);
    const std::string errors = editor.readAllStandardError().toStdString();
    EXPECT_NE(errors.find(temp.string() + ": it is a symbolic link"), std::string::npos) << errors;
    EXPECT_TRUE(fs::exists(music / "song.flac"));
}

// log/ follows the rules of every other folder of the user folder. Planted as a link to
// another folder, it is not used: the editor says so and starts, and the device log there is
// neither cut back nor added to. Left open to others, it is made private and used.
TEST_F(EditorProcess, ALogFolderThatIsALinkIsNotWrittenThrough) {
    ASSERT_TRUE(test::MakeTone(home.path() / "take.wav", 44100, 2, 1.0));
    QProcessEnvironment withoutLogChoice = environment;
    withoutLogChoice.remove(QStringLiteral("VELLUMTONE_AUDIO_LOG"));
    editor.setProcessEnvironment(withoutLogChoice);
    const fs::path log = data / "Vellumtone" / "log";
    const fs::path elsewhere = home.path() / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directories(data / "Vellumtone");
    const std::string big(2 << 20, 'x');
    std::ofstream(elsewhere / "audio-devices.log") << big;
    fs::create_directory_symlink(elsewhere, log);
    const auto runOnce = [&] {
        editor.start(program, {QString::fromStdString((home.path() / "take.wav").string())});
        ASSERT_TRUE(editor.waitForStarted());
        ASSERT_TRUE(ui::test::WaitUntil(
            [&] { return test::ReadText(temp / kJournalFileName).find("window {") != std::string::npos; }, 20000));
        ::kill(static_cast<pid_t>(editor.processId()), SIGTERM);
        ASSERT_TRUE(editor.waitForFinished(20000));
        EXPECT_EQ(editor.exitCode(), 0);
    };

    runOnce();
    const std::string errors = editor.readAllStandardError().toStdString();
    EXPECT_NE(errors.find(log.string() + ": it is a symbolic link"), std::string::npos) << errors;
    EXPECT_EQ(fs::file_size(elsewhere / "audio-devices.log"), big.size());
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), fs::directory_iterator()), 1);

    fs::remove(log);
    fs::create_directory(log);
    fs::permissions(log, fs::perms(0777));
    runOnce();
    EXPECT_EQ(fs::status(log).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(fs::exists(log / "audio-devices.log"));
}

// A server's answer shown in a message box is text, never markup.
TEST(MessageBoxSink, ShowsTheTextAsPlainText) {
    ui::test::TestApp();
    const auto box = MessageBoxSink::BuildBox("提示", "<b>thanks</b>");
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->text(), QStringLiteral("<b>thanks</b>"));
}

}  // namespace
}  // namespace vt
