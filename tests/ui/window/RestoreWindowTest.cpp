// The offer at start-up to restore a session that did not end: restoring shows the same
// waveform, names, output choice and selection, and undo and redo go on; declining, or a
// journal not worth trusting, empties the working folder as every start did before.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "engine/ClipboardEdits.h"
#include "engine/SessionJournal.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/look/Texts.h"

namespace vt::ui {
namespace {

namespace fs = std::filesystem;

class RestoreWindowTest : public ::testing::Test {
public:
    void SetUp() override {
        test::TestApp();
        ASSERT_TRUE(vt::test::MakeTone(media_.path() / "My.Song.wav", 44100, 2, 3.0));
    }

    // A window over the working folder, its session keeping a journal, as the editor makes it.
    struct Editor {
        explicit Editor(const fs::path& work) : session(work) {
            session.KeepJournal();
            window = std::make_unique<CMainDlg>(session, dialogs);
            panel = &window->panel();
        }
        AudioManage session;
        test::ScriptedDialogs dialogs;
        TrackView* panel = nullptr;
        std::unique_ptr<CMainDlg> window;
    };

    // An editing session in the working folder that ends without closing, as in a crash:
    // version 0, a cut (version 1, current) and a clipboard; with `windowState` in its
    // journal when given.
    void LeaveAnInterruptedSession(const char* windowState = nullptr) {
        AudioManage session(work_.path());
        session.KeepJournal();
        AudioInfo info;
        ASSERT_TRUE(session.ImportFile(media_.path() / "My.Song.wav", info));
        session.AdoptImport(info);
        ASSERT_TRUE(OnCut(session, {0.5, 1.0}).status);
        if (windowState) session.SetWindowState(windowState);
    }

    static int Page(const CMainDlg& window) { return window.findChild<QStackedWidget*>("tab_main")->currentIndex(); }

    ScopedTempFolder media_{"vt-restore-media"};
    ScopedTempFolder work_{"vt-restore-work"};
};

TEST_F(RestoreWindowTest, RestoringShowsTheWaveformTextsAndSelectionAndTheHistoryGoesOn) {
    {
        Editor before(work_.path());
        before.window->OnFilesDropped({QString::fromStdString((media_.path() / "My.Song.wav").string())});
        before.window->WaitForJobs();
        before.panel->model().ShowSelection({0.5, 1.0});
        ASSERT_EQ(before.window->OnCommand("cut"), CMainDlg::Route::Ran);
        before.window->WaitForJobs();
        before.panel->model().ShowSelection({0.25, 0.75});
        before.dialogs.folderToChoose = QStringLiteral("/srv/exports");
        before.window->findChild<QRadioButton*>("radio_custom")->setChecked(true);
        ASSERT_EQ(before.window->OnCommand("choose_output_folder"), CMainDlg::Route::Ran);
        // The editor dies here: nothing closes the window or empties the folder.
    }

    Editor after(work_.path());
    after.dialogs.tipAnswers = {kTipOk};
    ASSERT_TRUE(after.window->OfferRestore());
    ASSERT_EQ(after.dialogs.tips.size(), 1u);
    EXPECT_EQ(after.dialogs.tips[0].text, text::T(text::kRestoreOffer));
    EXPECT_EQ(after.dialogs.tips[0].ok, text::T(text::kRestore));
    EXPECT_EQ(after.dialogs.tips[0].cancel, text::T(text::kDiscard));

    EXPECT_EQ(Page(*after.window), 1);
    EXPECT_TRUE(after.window->commandButton("export")->isEnabled());
    EXPECT_EQ(qobject_cast<QLabel*>(after.window->control("file_name"))->text(), QStringLiteral("My"));
    EXPECT_EQ(qobject_cast<QLineEdit*>(after.window->control("txt_outpath"))->text(), QStringLiteral("/srv/exports"));
    EXPECT_TRUE(after.window->findChild<QRadioButton*>("radio_custom")->isChecked());
    EXPECT_EQ(after.panel->model().selection(), (Selection{0.25, 0.75}));
    EXPECT_EQ(after.session.historyIndex(), 1);
    SAudioTrack* track = after.panel->track();
    ASSERT_EQ(track->pictureCount(), 2);
    EXPECT_TRUE(QTest::qWaitFor([track] { return !track->waveformPending(); }, 10000));
    EXPECT_TRUE(track->waveformLoaded(1)) << "the current version's waveform is not shown";

    ASSERT_EQ(after.window->OnCommand("undo"), CMainDlg::Route::Ran);
    EXPECT_EQ(after.session.historyIndex(), 0);
    track->grab();
    EXPECT_TRUE(QTest::qWaitFor([track] { return !track->waveformPending(); }, 10000));
    EXPECT_TRUE(track->waveformLoaded(0));
    ASSERT_EQ(after.window->OnCommand("redo"), CMainDlg::Route::Ran);
    EXPECT_EQ(after.session.historyIndex(), 1);
    after.window->OnClose();
    EXPECT_TRUE(fs::is_empty(work_.path())) << "closing normally leaves a journal or versions";
}

// The window state reaches the journal from where it changes, with no command after it: a
// selection dragged on the track, the output radios, a folder typed into its field.
TEST_F(RestoreWindowTest, ASelectionMadeOnTheTrackAndTheOutputChoiceAreRestored) {
    Selection dragged;
    {
        Editor before(work_.path());
        before.window->show();
        before.window->OnFilesDropped({QString::fromStdString((media_.path() / "My.Song.wav").string())});
        before.window->WaitForJobs();
        before.window->findChild<QRadioButton*>("radio_custom")->setChecked(true);
        auto* folder = qobject_cast<QLineEdit*>(before.window->control("txt_outpath"));
        folder->setFocus();
        QTest::keyClicks(folder, QStringLiteral("/srv/typed"));
        QTest::keyClick(folder, Qt::Key_Return);
        // Last, so that nothing after it hands the state over.
        QWidget* track = before.window->control("audiotrack");
        QTest::mousePress(track, Qt::LeftButton, Qt::NoModifier, QPoint(100, 40));
        QTest::mouseMove(track, QPoint(300, 40));
        QTest::mouseRelease(track, Qt::LeftButton, Qt::NoModifier, QPoint(300, 40));
        dragged = before.panel->model().selection();
        ASSERT_GT(dragged.end, dragged.start);
        // The editor dies here.
    }

    Editor after(work_.path());
    after.dialogs.tipAnswers = {kTipOk};
    ASSERT_TRUE(after.window->OfferRestore());
    EXPECT_EQ(after.panel->model().selection(), dragged);
    EXPECT_TRUE(after.window->findChild<QRadioButton*>("radio_custom")->isChecked());
    EXPECT_EQ(qobject_cast<QLineEdit*>(after.window->control("txt_outpath"))->text(), QStringLiteral("/srv/typed"));
}

// The format and quality chosen in their boxes reach the journal with no command after them,
// and come back with the session.
TEST_F(RestoreWindowTest, TheExportFormatChosenIsRestored) {
    {
        Editor before(work_.path());
        before.window->OnFilesDropped({QString::fromStdString((media_.path() / "My.Song.wav").string())});
        before.window->WaitForJobs();
        auto* format = qobject_cast<QComboBox*>(before.window->control("combo_format"));
        auto* quality = qobject_cast<QComboBox*>(before.window->control("combo_quality"));
        format->setCurrentIndex(format->findText(QStringLiteral("Vorbis")));
        quality->setCurrentIndex(quality->findText(text::T(text::kVorbisQuality).arg(8)));
        ASSERT_EQ(before.window->exportFormat(), (ExportFormat{ExportFormatKind::Vorbis, 8}));
        // The editor dies here.
    }
    Editor after(work_.path());
    after.dialogs.tipAnswers = {kTipOk};
    ASSERT_TRUE(after.window->OfferRestore());
    EXPECT_EQ(after.window->exportFormat(), (ExportFormat{ExportFormatKind::Vorbis, 8}));
    EXPECT_TRUE(after.window->control("combo_quality")->isEnabled());
}

// What a journal's window state gives the boxes: one from before the format choice (or with a
// name no longer known) exports MP3 at 320 kbit/s; a quality the box does not offer gives the
// format's default.
TEST_F(RestoreWindowTest, AJournalWithoutAKnownFormatRestoresMp3At320) {
    struct Row {
        const char* state;
        ExportFormat expected;
    } rows[] = {
        {R"({"fileName":"My","toSourceFolder":true})", {ExportFormatKind::Mp3, 320}},
        {R"({"exportFormat":"ogg","exportQuality":96})", {ExportFormatKind::Mp3, 320}},
        {R"({"exportFormat":"flac","exportQuality":0})", {ExportFormatKind::Flac, 0}},
        {R"({"exportFormat":"opus","exportQuality":100})", {ExportFormatKind::Opus, 160}},
        {R"({"exportFormat":"m4a"})", {ExportFormatKind::M4a, 256}},
        {R"({"exportFormat":"source","exportQuality":0})", {ExportFormatKind::Source, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.state);
        ASSERT_NO_FATAL_FAILURE(LeaveAnInterruptedSession(row.state));
        Editor after(work_.path());
        // A choice made before the restore is not what the journal says.
        auto* format = qobject_cast<QComboBox*>(after.window->control("combo_format"));
        format->setCurrentIndex(format->findText(QStringLiteral("WAV")));
        after.dialogs.tipAnswers = {kTipOk};
        ASSERT_TRUE(after.window->OfferRestore());
        EXPECT_EQ(after.window->exportFormat(), row.expected);
        after.window->OnClose();
    }
}

TEST_F(RestoreWindowTest, WithoutARestoreTheFolderIsEmptied) {
    struct Row {
        const char* name;
        std::function<void(RestoreWindowTest&)> arrange;
        int answer;
        bool asked;
    };
    const Row rows[] = {
        {"declined", [](RestoreWindowTest& t) { t.LeaveAnInterruptedSession(); }, kTipCancel, true},
        {"box closed", [](RestoreWindowTest& t) { t.LeaveAnInterruptedSession(); }, kTipClosed, true},
        {"torn journal",
         [](RestoreWindowTest& t) {
             t.LeaveAnInterruptedSession();
             const fs::path journal = t.work_.path() / kJournalFileName;
             fs::resize_file(journal, fs::file_size(journal) - 10);
         },
         kTipOk, false},
        {"leftovers without a journal",
         [](RestoreWindowTest& t) { std::ofstream(t.work_.path() / "3.pcm") << "left by an old run"; }, kTipOk, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.arrange(*this);
        ASSERT_FALSE(fs::is_empty(work_.path()));
        Editor editor(work_.path());
        editor.dialogs.tipAnswers = {row.answer};
        EXPECT_FALSE(editor.window->OfferRestore());
        EXPECT_EQ(editor.dialogs.tips.size(), row.asked ? 1u : 0u);
        EXPECT_TRUE(fs::is_empty(work_.path()));
        EXPECT_FALSE(editor.session.hasFile());
        EXPECT_EQ(Page(*editor.window), 0);
    }
}

}  // namespace
}  // namespace vt::ui
