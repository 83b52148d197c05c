#include <gtest/gtest.h>

#include <QTest>

#include <QAbstractButton>
#include <QLabel>
#include <QSlider>
#include <QApplication>
#include <QWheelEvent>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/track/SeekClicks.h"
#include "ui/look/Texts.h"

namespace vt::ui {
namespace {

using Route = CMainDlg::Route;

// The default ALSA device writes raw samples into a named pipe of a private HOME (set before
// PortAudio starts), and a reader takes them at the pace of a real device: 44,100 stereo
// frames a second. So a playback lasts as long as its audio, as it would on a sound card.
class RealTimeDevice : public ::testing::Environment {
public:
    void SetUp() override {
        home_ = std::make_unique<ScopedTempFolder>("vt-window-play-home");
        fifo_ = home_->path() / "device.pipe";
        ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
        std::ofstream(home_->path() / ".asoundrc")
            << "pcm.!default { type file slave.pcm \"null\" file \"" << fifo_.string() << "\" format \"raw\" }\n";
        ::setenv("HOME", home_->path().c_str(), 1);
        ::setenv("JACK_NO_START_SERVER", "1", 1);
        reader_ = std::thread([this] { Drain(); });
    }
    void TearDown() override {
        stop_.store(true);
        // Wakes a reader waiting for the next stream to open the pipe. Tried until it has
        // seen the stop: a reader between two opens is not woken by one (the open fails,
        // there being no reader yet) and would wait for a stream that never comes.
        while (!finished_.load()) {
            const int wake = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
            if (wake >= 0) ::close(wake);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        reader_.join();
        home_.reset();
    }

private:
    void Drain() {
        constexpr std::size_t kBytesPer10ms = 44100 * 2 * 2 / 100;
        std::vector<char> buffer(kBytesPer10ms);
        while (!stop_.load()) {
            const int fd = ::open(fifo_.c_str(), O_RDONLY);  // waits for a stream to open it
            if (fd < 0) break;
            while (::read(fd, buffer.data(), buffer.size()) > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            ::close(fd);
        }
        finished_.store(true);
    }

    std::unique_ptr<ScopedTempFolder> home_;
    std::filesystem::path fifo_;
    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> finished_{false};
};
[[maybe_unused]] ::testing::Environment* const kRealTimeDevice =
    ::testing::AddGlobalTestEnvironment(new RealTimeDevice);

class PlaybackWindowTest : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        media_ = new ScopedTempFolder("vt-window-play-media");
        ASSERT_TRUE(vt::test::MakeTone(media_->path() / "long.wav", 44100, 2, 20.0));
    }
    static void TearDownTestSuite() {
        delete media_;
        media_ = nullptr;
    }

    void SetUp() override {
        f.window->OnFilesDropped({QString::fromStdString((media_->path() / "long.wav").string())});
        f.window->WaitForJobs();
        ASSERT_TRUE(f.session.hasFile());
    }

    void Play(Selection selection) {
        f.panel->model().ShowSelection(selection);
        ASSERT_EQ(f.window->OnCommand("play"), Route::Ran);
        ASSERT_TRUE(f.window->playing());
    }
    QString Text(const char* name) const { return qobject_cast<QLabel*>(f.control(name))->text(); }
    bool EditControlsEnabled() const {
        return f.buttonEnabled("export") && f.buttonEnabled("clear") && f.enabled("btn_view") && f.enabled("btn_effect");
    }
    bool EditControlsDisabled() const {
        return !f.buttonEnabled("export") && !f.buttonEnabled("clear") && !f.enabled("btn_view") && !f.enabled("btn_effect");
    }

    static ScopedTempFolder* media_;
    test::WindowFixture f;
};

ScopedTempFolder* PlaybackWindowTest::media_ = nullptr;

TEST_F(PlaybackWindowTest, RefusalsHoldWhilePlaying) {
    Play({2.0, 19.0});
    ASSERT_TRUE(f.window->IsPlaybackActive());
    EXPECT_TRUE(EditControlsDisabled());
    const std::pair<const char*, Route> cases[] = {
        {"maximize", Route::Refused},         {"restore", Route::Refused},   {"insert_audio", Route::Refused},
        {"copy", Route::Refused},        {"paste", Route::Refused},     {"undo", Route::Refused},
        {"redo", Route::Refused},        {"cut", Route::Refused},       {"fade_in", Route::Refused},
        {"fade_out", Route::Refused},     {"remove_silence", Route::Refused}, {"export", Route::Refused},
        {"open_file", Route::Refused},     {"open_file_on_drop_page", Route::Refused},  {"clear", Route::Refused},
        {"zoom_in", Route::Ran},       {"return_to_source", Route::Ran},          {"choose_output_folder", Route::Ran},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(f.window->OnCommand(name), expected) << name;
    }
    EXPECT_EQ(f.session.versionCount(), 1);
    EXPECT_FALSE(f.window->isMaximized());
    EXPECT_TRUE(f.dialogs.tips.empty());
    EXPECT_TRUE(f.window->IsPlaybackActive());

    // The position counts from the selection's start.
    ASSERT_TRUE(test::WaitUntil([&] { return Text("play_time") != QStringLiteral("00:00.00"); }));
    EXPECT_GE(Text("play_time"), QStringLiteral("00:02.00"));
    EXPECT_LT(Text("play_time"), QStringLiteral("00:05.00"));
    EXPECT_EQ(Text("position"), Text("play_time"));
    EXPECT_GE(qobject_cast<QSlider*>(f.control("play_slider"))->value(), 10);

    // Pressing play again stops at once and gives the controls back.
    ASSERT_EQ(f.window->OnCommand("play"), Route::Ran);
    EXPECT_FALSE(f.window->playing());
    EXPECT_FALSE(f.window->IsPlaybackActive());
    EXPECT_TRUE(EditControlsEnabled());
    EXPECT_EQ(f.window->OnCommand("cut"), Route::Ran);
}

// Space plays the selection and stops; Escape stops; while playing, an edit's key does nothing.
// The view stays usable while playing: the zoom buttons (so their keys) and Ctrl+wheel zoom,
// and the edit buttons stay off.
TEST_F(PlaybackWindowTest, ZoomStaysUsableWhilePlaying) {
    f.window->show();
    Play({0.0, 19.0});
    EXPECT_TRUE(EditControlsDisabled());
    EXPECT_TRUE(f.buttonEnabled("zoom_in"));
    EXPECT_TRUE(f.buttonEnabled("zoom_out"));
    const TrackView& view = *f.panel;
    const double fit = view.SecondsPerUnit();
    ASSERT_EQ(f.window->OnCommand("zoom_in"), Route::Ran);
    EXPECT_LT(view.SecondsPerUnit(), fit);
    ASSERT_EQ(f.window->OnCommand("zoom_fit"), Route::Ran);
    EXPECT_EQ(view.SecondsPerUnit(), fit);
    QWidget* track = f.control("audiotrack");
    const QPoint at(view.ScrollX() + 50, 20);
    QWheelEvent wheel(QPointF(at), track->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(track, &wheel);
    EXPECT_LT(view.SecondsPerUnit(), fit);
    EXPECT_TRUE(f.window->IsPlaybackActive());
}

TEST_F(PlaybackWindowTest, SpaceAndEscapeStartAndStopPlayback) {
    f.window->show();
    f.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.window.get()));
    f.panel->model().ShowSelection({2.0, 19.0});
    for (const Qt::Key stop : {Qt::Key_Space, Qt::Key_Escape}) {
        QTest::keyClick(f.window.get(), Qt::Key_Space);
        ASSERT_TRUE(f.window->playing());
        EXPECT_TRUE(f.window->IsPlaybackActive());
        QTest::keyClick(f.window.get(), Qt::Key_X, Qt::ControlModifier);
        EXPECT_EQ(f.session.versionCount(), 1);
        QTest::keyClick(f.window.get(), stop);
        EXPECT_FALSE(f.window->playing()) << stop;
        EXPECT_FALSE(f.window->IsPlaybackActive());
    }
    EXPECT_TRUE(f.dialogs.tips.empty());
}

TEST_F(PlaybackWindowTest, AtTheEndTheControlsComeBackAndThePositionStays) {
    Play({1.0, 1.5});
    ASSERT_TRUE(test::WaitUntil([&] { return !f.window->playing(); }));
    EXPECT_FALSE(f.window->IsPlaybackActive());
    EXPECT_TRUE(EditControlsEnabled());
    EXPECT_EQ(Text("play_time"), QStringLiteral("00:01.50"));  // every sample of the range was delivered
    EXPECT_EQ(qobject_cast<QSlider*>(f.control("play_slider"))->value(), 8);  // ceil(1.5 / 20 * 100)
    EXPECT_TRUE(f.dialogs.tips.empty());
}

// An edit that shortens the audio past the play line brings the line, the cursor and the
// texts back to the new end; undo and redo keep them within each version too.
TEST_F(PlaybackWindowTest, AfterADeleteAtTheEndThePlayLineAndTextsStayWithinTheAudio) {
    Play({8.0, 8.55});
    ASSERT_TRUE(test::WaitUntil([&] { return !f.window->playing(); }));
    ASSERT_EQ(Text("play_time"), QStringLiteral("00:08.55"));
    SAudioTrack* track = f.panel->track();

    f.panel->model().ShowSelection({7.1, 20.0});
    ASSERT_EQ(f.window->OnCommand("delete"), Route::Ran);
    f.window->WaitForJobs();
    ASSERT_NEAR(f.session.GetCurrentDuration(), 7.1, 1e-3);
    struct Moment {
        const char* name;
        const char* command;
        const char* shown;
    } moments[] = {
        {"deleted", nullptr, "00:07.10"},
        {"undone", "undo", "00:07.10"},  // the longer version: nothing moves back out
        {"redone", "redo", "00:07.10"},
    };
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.name);
        if (m.command) {
            ASSERT_EQ(f.window->OnCommand(m.command), Route::Ran);
        }
        const QString shown = QString::fromLatin1(m.shown);
        EXPECT_EQ(Text("play_time"), shown);
        EXPECT_EQ(Text("position"), shown);
        EXPECT_LE(f.panel->model().selection().end, 7.1 + 1e-3);
        EXPECT_EQ(Text("end_time"), shown);
        EXPECT_LE(track->playLineX(), f.panel->model().Scale().XOf(f.session.GetCurrentDuration()));
        EXPECT_EQ(qobject_cast<QSlider*>(f.control("play_slider"))->value(), 100);
    }
    EXPECT_TRUE(f.dialogs.tips.empty());
}

// A press on the ruler or on the slider while playing moves the playback to the time under it;
// while nothing plays the press does nothing.
TEST_F(PlaybackWindowTest, ARulerOrSliderPressWhilePlayingMovesThePlaybackThere) {
    f.window->show();
    Play({0.0, 0.0});  // the whole 20 s from the start
    ASSERT_TRUE(test::WaitUntil([&] { return Text("play_time") != QStringLiteral("00:00.00"); }));
    QWidget* ruler = f.control("timeruler");
    QTest::mouseClick(ruler, Qt::LeftButton, {}, QPoint(f.panel->Scale().XOf(15.0), 10));
    ASSERT_TRUE(test::WaitUntil([&] { return Text("play_time") >= QStringLiteral("00:15.00"); }));
    EXPECT_LT(Text("play_time"), QStringLiteral("00:16.50"));
    EXPECT_TRUE(f.window->playing());

    // A quarter of the slider's travel: 5 s.
    auto* slider = qobject_cast<QSlider*>(f.control("play_slider"));
    ASSERT_TRUE(slider->isEnabled());
    int quarter = 0;
    while (quarter < slider->width() && SeekClicks::SliderFractionAt(*slider, quarter) < 0.25) ++quarter;
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(quarter, slider->height() / 2));
    ASSERT_TRUE(test::WaitUntil([&] { return Text("play_time") < QStringLiteral("00:06.50"); }));
    EXPECT_GE(Text("play_time"), QStringLiteral("00:05.00"));
    EXPECT_LE(slider->value(), 35);

    ASSERT_EQ(f.window->OnCommand("play"), Route::Ran);
    EXPECT_FALSE(slider->isEnabled());
    const QString stoppedAt = Text("play_time");
    QTest::mouseClick(ruler, Qt::LeftButton, {}, QPoint(f.panel->Scale().XOf(15.0), 10));
    QTest::qWait(300);
    EXPECT_FALSE(f.window->playing());
    EXPECT_EQ(Text("play_time"), stoppedAt);
    EXPECT_TRUE(f.dialogs.tips.empty());
}

// The loop button and its key toggle the loop, also while playing: a selection plays again and
// again, and once the loop is off it ends at the selection's end.
TEST_F(PlaybackWindowTest, LoopTogglesByButtonAndKeyAndRepeatsTheSelection) {
    f.window->show();
    f.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.window.get()));
    auto* loop = qobject_cast<QAbstractButton*>(f.button("loop"));
    ASSERT_NE(loop, nullptr);
    QTest::mouseClick(loop, Qt::LeftButton);
    ASSERT_TRUE(loop->isChecked());

    Play({1.0, 1.3});
    // The time shown goes back at a seam, and stays within the selection.
    QString latest = QStringLiteral("00:01.00");
    bool inside = true;
    bool wrapped = false;
    test::WaitUntil(
        [&] {
            const QString now = Text("play_time");
            if (now == QStringLiteral("00:00.00")) return false;  // nothing heard yet
            inside = inside && now >= QStringLiteral("00:01.00") && now <= QStringLiteral("00:01.30");
            wrapped = wrapped || now < latest;
            latest = now;
            return wrapped;
        },
        5000);
    EXPECT_TRUE(wrapped) << "the time never went back to the selection's start";
    EXPECT_TRUE(inside) << "a time outside the selection was shown";
    EXPECT_TRUE(f.window->playing());

    QTest::keyClick(f.window.get(), Qt::Key_L);
    EXPECT_FALSE(loop->isChecked());
    ASSERT_TRUE(test::WaitUntil([&] { return !f.window->playing(); }));
    EXPECT_EQ(Text("play_time"), QStringLiteral("00:01.30"));
    EXPECT_TRUE(EditControlsEnabled());

    QTest::keyClick(f.window.get(), Qt::Key_L);
    EXPECT_TRUE(loop->isChecked());
    EXPECT_TRUE(f.dialogs.tips.empty());
}

TEST_F(PlaybackWindowTest, ClosingWhilePlayingStopsTheSoundAndEmptiesTheFolder) {
    Play({0.0, 0.0});  // a cursor plays to the end
    ASSERT_TRUE(f.window->IsPlaybackActive());
    f.window->OnClose();
    EXPECT_TRUE(f.window->closed());
    EXPECT_FALSE(f.window->IsPlaybackActive());
    EXPECT_FALSE(f.window->playing());
    EXPECT_TRUE(std::filesystem::is_empty(f.work.path()));
}

}  // namespace
}  // namespace vt::ui
