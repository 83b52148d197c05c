#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "engine/ClipboardEdits.h"
#include "engine/PeakSummary.h"
#include "ui/track/WaveformPainter.h"
#include "ui/track/WaveformReader.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/track/TrackTestSupport.h"
#include "ui/track/AudioTrack.h"
#include "ui/dialogs/InsertAudioDlg.h"
#include "ui/track/TimeRuler.h"
#include "ui/track/TrackTime.h"
#include "ui/track/TrackView.h"

namespace vt::ui {
namespace {

// One second is exactly 32 summary blocks at this rate.
constexpr int kRate = 8192;
constexpr int kHeight = 242;
// The row a constant 30000 is drawn on in a mono track: 91 rows above the centre (121).
constexpr int kRowOf30000 = 121 - 91;

test::SampleFunction Constant(std::int16_t value) {
    return [value](std::int64_t, int) { return value; };
}

// The track with its ruler and texts, alone (the track 1600 x 242) or inside a shown
// scroll view 800 pixels wide as in the editor page.
class Panel {
public:
    explicit Panel(bool scrolled = false) {
        auto* content = new QWidget;
        ruler = new TimeRuler(content);
        track = new SAudioTrack(content);
        ruler->SetAttribute(QStringLiteral("offset"), QStringLiteral("184"));
        track->SetAttribute(QStringLiteral("track_offset"), QStringLiteral("8"));
        track->setFixedHeight(kHeight);
        if (scrolled) {
            auto* layout = new QVBoxLayout(content);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
            layout->addWidget(ruler);
            layout->addWidget(track);
            scroll.setWidget(content);
            scroll.setWidgetResizable(true);
            scroll.resize(800, 300);
        } else {
            host.reset(content);
            track->setGeometry(0, 20, 1600, kHeight);
        }
        view.Attach(track, ruler, scrolled ? &scroll : nullptr, &start, &end, &length);
        view.SetViewWidth(TrackViewModel::kMinViewWidth);
        if (scrolled) {
            scroll.show();
            QApplication::processEvents();
        }
    }

    // Opens the session's audio with the first view at `secondsPerUnit` (the window's
    // first view fits the whole audio; these tests measure at known levels).
    void Open(AudioManage& session, std::optional<double> secondsPerUnit = 1.0) {
        track->model().SetSession(&session);
        const auto& info = session.info();
        view.OnImportCompleted(static_cast<double>(info.frames) / info.sampleRate, secondsPerUnit);
        vt::test::WaitForWaveform(*track);
        track->grab();  // a first paint asks for what the view needs
        vt::test::WaitForWaveform(*track);
    }

    void ZoomInToOneSecondPerUnit() {
        while (view.SecondsPerUnit() > 1) view.ZoomIn();
        QApplication::processEvents();
    }

    // The track as painted, once what the paint asked for has been read.
    QImage Grab() {
        QImage image = track->grab().toImage();
        if (track->waveformPending()) {
            vt::test::WaitForWaveform(*track);
            image = track->grab().toImage();
        }
        return image.convertToFormat(QImage::Format_RGB32);
    }

    void Mouse(QEvent::Type type, double x, Qt::MouseButtons buttons) {
        const QPointF local(x, 100);
        QMouseEvent event(type, local, track->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(track, &event);
    }
    void Press(double x) { Mouse(QEvent::MouseButtonPress, x, Qt::LeftButton); }
    void Move(double x) { Mouse(QEvent::MouseMove, x, Qt::LeftButton); }
    void Release(double x) { Mouse(QEvent::MouseButtonRelease, x, Qt::NoButton); }

    std::string Texts() const {
        return (start.text() + u' ' + end.text() + u' ' + length.text()).toStdString();
    }

    TrackView view;
    QLabel position, start, end, length;
    std::unique_ptr<QWidget> host;
    QScrollArea scroll;
    TimeRuler* ruler;
    SAudioTrack* track;
};

double At(int x) { return x / 184.0; }

// --- waveform -------------------------------------------------------------------------------

// The columns of `row` painted in the waveform's colour, [first, last + 1), from column 1 (the
// cursor's dashes stand on column 0 after an import); {-1, -1} when none.
std::pair<int, int> WaveColumns(const QImage& image, int row) {
    int first = -1, end = -1;
    for (int x = 1; x < image.width(); ++x) {
        if (!vt::test::SameRgb(image.pixel(x, row), SAudioTrack::kBarColor)) continue;
        if (first < 0) first = x;
        end = x + 1;
    }
    return {first, end};
}

// Rows of column `x` painted in the waveform's colour, as [first, last].
std::pair<int, int> WaveRows(const QImage& image, int x) {
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y) {
        if (!vt::test::SameRgb(image.pixel(x, y), SAudioTrack::kBarColor)) continue;
        if (first < 0) first = y;
        last = y;
    }
    return {first, last};
}

// Each channel has its own lane; each column runs from the smallest to the largest sample
// under it, read back from the painted track at three scales: 1 second per unit (44.5 frames
// a column, read from the version off the UI thread), 60 (from the summary's first level, off
// the UI thread) and 300 (from its coarse levels, held).
TEST(TrackWave, EachChannelsMinimumAndMaximumInItsOwnLane) {
    // A square of +full and -full scale; channel 1 of the stereo row is silent; channel c of
    // eight is a square of (c + 1) / 8 of full scale, its negative half left out for odd c.
    const auto high = [](std::int64_t frame) { return (frame / 20) % 2 == 1; };
    struct Row {
        const char* name;
        int channels;
        test::SampleFunction sample;
        // Per lane: the rows of the top and the bottom of every column.
        std::vector<std::pair<int, int>> rows;
    } rows[] = {
        {"mono square", 1,
         [&](std::int64_t f, int) { return static_cast<std::int16_t>(high(f) ? 32767 : -32768); },
         {{121 - 99, 121 + 99}}},
        // Two lanes of 121 rows: full scale reaches 49 rows either side of centres 60 and 181.
        {"stereo, the right channel silent", 2,
         [&](std::int64_t f, int c) { return static_cast<std::int16_t>(c == 1 ? 0 : high(f) ? 32767 : -32768); },
         {{60 - 49, 60 + 49}, {181, 181}}},
        // Eight lanes of 242 rows (the track is 8 x 242 high), centres 121 + 242 c.
        {"eight channels", 8,
         [&](std::int64_t f, int c) {
             const int level = 32768 * (c + 1) / 8 - 1;
             return static_cast<std::int16_t>(high(f) ? level : c % 2 ? 0 : -level);
         },
         {{121 - 12, 121 + 12}, {363 - 25, 363}, {605 - 37, 605 + 37}, {847 - 49, 847}, {1089 - 62, 1089 + 62},
          {1331 - 74, 1331}, {1573 - 87, 1573 + 87}, {1815 - 99, 1815}}},
    };
    const struct {
        double durationForZoom;  // what the initial zoom is picked for
        int secondsPerUnit;
        std::vector<int> columns;
    } scales[] = {{3, 1, {1, 368, 734}}, {100, 60, {1, 6, 11}}, {300, 300, {1}}};  // column 0 has the cursor
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        vt::test::TestSession audio(kRate, row.channels, 4 * kRate, row.sample);
        for (const auto& scale : scales) {
            SCOPED_TRACE(scale.secondsPerUnit);
            Panel panel;
            panel.track->setFixedHeight(row.channels == 8 ? 8 * kHeight : kHeight);
            panel.track->model().SetSession(&audio.session());
            panel.view.OnImportCompleted(scale.durationForZoom, scale.secondsPerUnit);
            ASSERT_EQ(panel.view.SecondsPerUnit(), scale.secondsPerUnit);
            const QImage image = panel.Grab();
            for (int c = 0; c < row.channels; ++c) {
                const Lane lane = LaneOf(c, row.channels, panel.track->height());
                for (int x : scale.columns) {
                    const QImage column = image.copy(x, lane.top, 1, lane.bottom - lane.top);
                    const auto [top, bottom] = WaveRows(column, 0);
                    EXPECT_EQ(std::make_pair(top + lane.top, bottom + lane.top), row.rows[static_cast<std::size_t>(c)])
                        << "lane " << c << ", column " << x;
                }
            }
            // Past the audio's end nothing is drawn, not even the centre lines.
            const int end = panel.view.Scale().XOf(4.0);
            EXPECT_EQ(WaveRows(image, end + 1).first, -1);
            EXPECT_FALSE(vt::test::SameRgb(image.pixel(end + 1, LaneOf(0, row.channels, image.height()).centre),
                                           kCentreLineColor));
        }
    }
}

// Close up, the samples themselves: each on its own place (the edge of its time, the row of
// its value), joined by lines, and drawn as 3 x 3 dots once a sample is 4 pixels wide or more.
// Read from the version in the reader's bounded reads.
TEST(TrackWave, CloseUpTheSamplesThemselvesAreJoinedAndDotted) {
    // Values that jump both ways by different amounts.
    const auto value = [](std::int64_t f) { return static_cast<std::int16_t>(((f * 7) % 11 - 5) * 5000); };
    vt::test::TestSession audio(kRate, 2, kRate / 4, [&](std::int64_t f, int c) {
        return static_cast<std::int16_t>(c == 0 ? value(f) : -value(f + 3));
    });
    const auto& session = audio.session();
    const VersionFile file{session.GetVersionPath(0), 2, kRate / 4};
    constexpr std::int64_t kFirst = 1000;  // the frame at column 0 of the image
    for (const double pixelsPerSample : {8.0, 4.0, 1.0, 0.6}) {
        SCOPED_TRACE(pixelsPerSample);
        const TrackScale scale{184 / (pixelsPerSample * kRate), 184};
        const int originX = scale.XOf(static_cast<double>(kFirst) / kRate);
        const SpanPtr span = WaveformReader::ReadSpanNow({file.path, 2, file.frames, kFirst - 10, 1000, 1});
        ASSERT_TRUE(span);
        QImage image(300, kHeight, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.translate(-originX, 0);
        PaintWaveform(painter, QRect(originX, 0, 300, kHeight), {kHeight, 2, kRate, file.frames, scale}, span.get());
        painter.end();
        const auto wave = [&](int x, int y) {
            return x >= 0 && x < image.width() && vt::test::SameRgb(image.pixel(x, y), SAudioTrack::kBarColor);
        };
        for (int c = 0; c < 2; ++c) {
            const Lane lane = LaneOf(c, 2, kHeight);
            const auto sample = [&](std::int64_t f) { return c == 0 ? value(f) : -value(f + 3); };
            for (std::int64_t f = kFirst + 1; scale.XOf(static_cast<double>(f + 1) / kRate) - originX < 299; ++f) {
                const int x = scale.XOf(static_cast<double>(f) / kRate) - originX;
                const int nextX = scale.XOf(static_cast<double>(f + 1) / kRate) - originX;
                const int y = lane.YOf(sample(f));
                const int nextY = lane.YOf(sample(f + 1));
                ASSERT_TRUE(wave(x, y)) << "frame " << f << " lane " << c;
                const bool dotted = wave(x - 1, y - 1) && wave(x + 1, y - 1) && wave(x - 1, y + 1) && wave(x + 1, y + 1);
                // (Closer than a pixel the lines fill a sample's neighbourhood anyway.)
                if (pixelsPerSample >= 1) {
                    EXPECT_EQ(dotted, pixelsPerSample >= 4) << "frame " << f << " lane " << c;
                }
                // Between two samples the line stays within their rows (and the dots').
                for (int between = x + 2; between < nextX - 1; ++between) {
                    bool any = false;
                    for (int row = lane.top; row < lane.bottom; ++row) {
                        if (!wave(between, row)) continue;
                        any = true;
                        EXPECT_GE(row, std::min(y, nextY) - 1) << "column " << between;
                        EXPECT_LE(row, std::max(y, nextY) + 1) << "column " << between;
                    }
                    EXPECT_TRUE(any) << "no line in column " << between << " lane " << c;
                }
            }
        }
    }
}

// A summary that is missing, or of the earlier shape (one peak per block, as a session kept
// from an earlier release has it), is built again off the UI thread: the same picture as with
// the summary the import wrote, and the new one is kept.
TEST(TrackWave, AMissingOrEarlierShapeSummaryIsBuiltAgainOffTheUiThread) {
    const auto wave = [](std::int64_t f, int c) { return static_cast<std::int16_t>((f % 300) * (c ? -100 : 90)); };
    vt::test::TestSession audio(kRate, 2, 20 * kRate, wave);
    const auto version = audio.session().GetVersionPath(0);
    const auto samples = static_cast<std::int64_t>(20 * kRate * 2);
    const PeakLevel written = ReadPeakLevel(version, 2, samples);
    ASSERT_FALSE(written.empty());
    QImage expected;
    {
        Panel panel;
        panel.Open(audio.session(), 5.0);
        expected = panel.Grab();
    }
    const std::vector<std::uint16_t> earlierShape(static_cast<std::size_t>(PeakBlockCount(samples, 2)), 12345);
    for (const bool missing : {true, false}) {
        SCOPED_TRACE(missing ? "missing" : "earlier shape");
        std::filesystem::remove(PeakPathFor(version));
        if (!missing) {
            ASSERT_TRUE(test::WritePcm(PeakPathFor(version), std::vector<std::int16_t>(earlierShape.begin(), earlierShape.end())));
        }
        Panel panel;
        panel.Open(audio.session(), 5.0);
        EXPECT_EQ(panel.Grab(), expected);
        EXPECT_EQ(ReadPeakLevel(version, 2, samples), written);
    }
}

// --- pictures per version -------------------------------------------------------------------

TEST(TrackPictures, UndoAndRedoShowEachVersionsEarlierPicture) {
    vt::test::TestSession audio(kRate, 1, 2 * kRate, Constant(30000));
    Panel panel;
    panel.Open(audio.session());
    const QImage first = panel.Grab();

    ASSERT_TRUE(audio.Commit(kRate, Constant(8000)));
    panel.view.InvalidatePanel();
    const QImage second = panel.Grab();
    ASSERT_NE(first, second);
    EXPECT_EQ(panel.track->pictureCount(), 2);

    ASSERT_TRUE(audio.session().Undo());
    panel.view.InvalidatePanel();
    EXPECT_EQ(panel.Grab(), first);
    ASSERT_TRUE(audio.session().Redo());
    panel.view.InvalidatePanel();
    EXPECT_EQ(panel.Grab(), second);
    audio.session().ReturnToSource();
    panel.view.InvalidatePanel();
    EXPECT_EQ(panel.Grab(), first);

    // A new edit from version 0 replaces the redo version's picture with its own.
    ASSERT_TRUE(audio.Commit(kRate / 2, Constant(8000)));
    EXPECT_EQ(panel.track->pictureCount(), 2);
    EXPECT_EQ(panel.track->pictureWidth(1), 184 + 10);
    const QImage third = panel.Grab();
    EXPECT_TRUE(panel.track->waveformLoaded(1));
    EXPECT_EQ(WaveColumns(third, 121 - 24), std::make_pair(1, 92));  // 8000 of 32768 is 24 rows

    // Closing the file empties the cache; the track then shows only its background.
    ASSERT_TRUE(audio.session().Close());
    EXPECT_EQ(panel.track->pictureCount(), 0);
    const QImage closed = panel.Grab();
    for (int y = 0; y < closed.height(); ++y) {
        ASSERT_TRUE(vt::test::ColorRuns(closed, y, SAudioTrack::kBarColor).empty()) << y;
        ASSERT_TRUE(vt::test::ColorRuns(closed, y, kCentreLineColor).empty()) << y;
    }
}

// A history taken over (a restore, an import) reports every version; the track builds only
// the shown version's picture, and only once the window has picked the zoom for it.
TEST(TrackPictures, AHistoryTakenOverBuildsOnlyTheShownPictureAtItsZoom) {
    vt::test::TestSession audio(kRate, 1, 2 * kRate, Constant(30000));
    ASSERT_TRUE(audio.Commit(3 * kRate, Constant(30000)));
    ASSERT_TRUE(audio.Commit(4 * kRate, Constant(30000)));
    ASSERT_TRUE(audio.session().Undo());
    Panel panel;
    panel.view.ZoomTo(3600);
    panel.track->model().SetSession(&audio.session());
    // What the session reports when it restores this history.
    panel.track->Reset();
    for (int n = 0; n < 3; ++n) panel.track->VersionAdded(n);
    ASSERT_EQ(panel.track->pictureCount(), 3);
    panel.track->grab();
    EXPECT_FALSE(panel.track->waveformPending()) << "a read before the zoom was picked";

    panel.view.OnSessionRestored(audio.session().GetCurrentDuration());
    // The restored version fills the view (3 s over the 1600-pixel track).
    ASSERT_DOUBLE_EQ(panel.view.SecondsPerUnit(), 3.0 * 184 / 1600);
    EXPECT_GE(panel.track->pictureWidth(1), panel.view.Scale().XOf(3.0));  // built at the restored zoom
    vt::test::WaitForWaveform(*panel.track);
    EXPECT_TRUE(panel.track->waveformLoaded(1));
    EXPECT_FALSE(panel.track->waveformLoaded(0));
    EXPECT_FALSE(panel.track->waveformLoaded(2));
    // The others when shown.
    ASSERT_TRUE(audio.session().Redo());
    panel.view.InvalidatePanel();
    const QImage shown = panel.Grab();
    EXPECT_TRUE(panel.track->waveformLoaded(2));
    EXPECT_FALSE(panel.track->waveformLoaded(0));
    EXPECT_EQ(WaveColumns(shown, kRowOf30000), std::make_pair(1, panel.view.Scale().XOf(4.0)));
}

// An edit's job commits on its own thread; the report reaches the track on the UI thread,
// where the new version's picture is built.
TEST(TrackPictures, AVersionCommittedOnAJobThreadIsPicturedOnTheUiThread) {
    vt::test::TestSession audio(kRate, 1, 2 * kRate, Constant(30000));
    Panel panel;
    panel.Open(audio.session());
    bool committed = false;
    std::thread job([&] { committed = audio.Commit(kRate / 2, Constant(8000)); });
    job.join();
    ASSERT_TRUE(committed);
    EXPECT_EQ(panel.track->pictureCount(), 1);
    QApplication::processEvents();
    EXPECT_EQ(panel.track->pictureCount(), 2);
    vt::test::WaitForWaveform(*panel.track);
    EXPECT_TRUE(panel.track->waveformLoaded(1));
}

TEST(TrackPictures, APaintThatRebuiltThePictureShowsThePlayLineInTheRebuildColour) {
    vt::test::TestSession audio(kRate, 1, 2 * kRate, Constant(30000));
    Panel panel;
    panel.Open(audio.session());
    panel.track->model().SetPlaySeconds(50.0 / 184);
    const QImage before = panel.Grab();
    EXPECT_TRUE(vt::test::SameRgb(before.pixel(50, 0), SAudioTrack::kPlayLineColor));

    panel.view.model().SetWindowState(1);  // maximized: the picture was built for the other state
    panel.view.InvalidatePanel();
    const QImage rebuilt = panel.Grab();
    EXPECT_TRUE(vt::test::SameRgb(rebuilt.pixel(50, 0), SAudioTrack::kRebuiltPlayLineColor));
    const QImage after = panel.Grab();
    EXPECT_TRUE(vt::test::SameRgb(after.pixel(50, 0), SAudioTrack::kPlayLineColor));
    // The waveform itself is the same picture.
    EXPECT_FALSE(vt::test::ColorRuns(after, kRowOf30000, SAudioTrack::kBarColor).empty());
    EXPECT_EQ(vt::test::ColorRuns(after, kRowOf30000, SAudioTrack::kBarColor),
              vt::test::ColorRuns(before, kRowOf30000, SAudioTrack::kBarColor));
}

// The cursor and the play line cover one logical pixel column at any scale: one device
// column at 100 %, two at 200 %.
TEST(TrackPictures, CursorAndPlayLineAreOneLogicalPixelWide) {
    vt::test::TestSession audio(kRate, 1, 2 * kRate, Constant(30000));
    Panel panel;
    panel.Open(audio.session());
    panel.track->model().ShowSelection({100.5 / 184, 100.5 / 184});
    panel.track->model().SetPlaySeconds(200.0 / 184);
    for (const int ratio : {1, 2}) {
        QImage image(panel.track->size() * ratio, QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        panel.track->render(&image);
        for (const auto& [color, x] : {std::pair{SAudioTrack::kCursorColor, 100}, std::pair{SAudioTrack::kPlayLineColor, 200}}) {
            const auto runs = vt::test::ColorRuns(image, 0, color);
            ASSERT_EQ(runs.size(), 1u) << ratio;
            EXPECT_EQ(runs[0], std::make_pair(x * ratio, (x + 1) * ratio)) << ratio;
        }
    }
}

TEST(TrackPictures, ImportEndsWithProgress100AndACursorAtTheStart) {
    vt::test::TestSession audio(kRate, 1, 3 * kRate, Constant(30000));
    Panel panel;
    std::vector<int> progress;
    panel.view.SetProgressSink([&progress](int percent) { progress.push_back(percent); });
    panel.Open(audio.session());
    EXPECT_EQ(progress, std::vector<int>{100});
    EXPECT_EQ(panel.view.SecondsPerUnit(), 1);
    EXPECT_EQ(panel.track->model().selection().start, 0);
    EXPECT_EQ(panel.track->model().selection().end, 0);
    EXPECT_EQ(panel.Texts(), "00:00.00 00:00.00 00:00.00");
    EXPECT_TRUE(vt::test::SameRgb(panel.Grab().pixel(0, 0), SAudioTrack::kCursorColor));
}

// --- zoom -----------------------------------------------------------------------------------

// The first view shows the whole audio filling the view, and the scroll bar has nowhere to
// go; it still fits once the view is resized. Long audio fits the same way.
TEST(TrackZoom, TheFirstViewFitsTheWholeAudio) {
    for (const double seconds : {0.5, 9.0, 100.0}) {
        SCOPED_TRACE(seconds);
        vt::test::TestSession audio(kRate, 1, std::llround(seconds * kRate), Constant(30000));
        Panel panel(true);
        panel.Open(audio.session(), std::nullopt);
        for (const int viewWidth : {800, 1300, 700}) {
            panel.scroll.resize(viewWidth, 300);
            QApplication::processEvents();
            const int visible = panel.view.VisibleWidth();
            ASSERT_GT(visible, viewWidth - 30);
            EXPECT_TRUE(panel.view.AtFit());
            EXPECT_DOUBLE_EQ(panel.view.SecondsPerUnit(), seconds * 184 / visible);
            EXPECT_EQ(panel.view.Scale().XOf(seconds), visible);
            EXPECT_EQ(panel.scroll.horizontalScrollBar()->maximum(), 0);
        }
    }
    for (const double seconds : {3600.0, 12 * 3600.0}) {
        EXPECT_DOUBLE_EQ(TrackView::FitSecondsPerUnit(seconds, 780, 184), seconds * 184 / 780) << seconds;
    }
}

// Zooming in steps down the table to the finest level, where a sample of 44.1 kHz audio is
// at least 8 pixels wide, and stops there; zooming out steps back up and stops at fit.
TEST(TrackZoom, StepsRunFromFitToTheFinestLevelAndBack) {
    vt::test::TestSession audio(kRate, 1, 30 * kRate, Constant(30000));
    Panel panel(true);
    panel.Open(audio.session(), std::nullopt);
    const double fit = panel.view.SecondsPerUnit();
    ASSERT_DOUBLE_EQ(fit, 30.0 * 184 / panel.view.VisibleWidth());
    const std::vector<double> in{5, 1, 0.5, 0.2, 0.1, 0.05, 0.02, 0.01, 0.005, 0.002, 0.001, 0.0005, 0.0005};
    for (const double expected : in) {
        panel.view.ZoomIn();
        EXPECT_EQ(panel.view.SecondsPerUnit(), expected);
        EXPECT_FALSE(panel.view.AtFit());
    }
    EXPECT_GE(184 / (panel.view.SecondsPerUnit() * 44100), 8.0);
    const std::vector<double> out{0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 5, fit, fit};
    for (const double expected : out) {
        panel.view.ZoomOut();
        EXPECT_DOUBLE_EQ(panel.view.SecondsPerUnit(), expected);
    }
    EXPECT_TRUE(panel.view.AtFit());
}

// Two minutes at the finest level are 44 million pixels, more than a widget may be wide: the
// track and ruler show them through a window that moves with the view. Every part of the
// audio is reachable, and times, painting, the ruler, the mouse and the play line all agree
// on where the view is, also as the view crosses from one window to the next.
TEST(TrackZoom, LongAudioReachesTheFinestLevelThroughAMovingWindow) {
    constexpr double kSeconds = 120;
    // Each second has a level of its own, its sign alternating, so the painted rows tell which
    // second is shown where.
    const auto level = [](std::int64_t second) { return static_cast<int>((second % 2 == 0 ? 1 : -1) * (5000 + second * 200)); };
    vt::test::TestSession audio(kRate, 1, static_cast<std::int64_t>(kSeconds) * kRate,
                                [&](std::int64_t f, int) { return static_cast<std::int16_t>(level(f / kRate)); });
    Panel panel(true);
    panel.Open(audio.session(), std::nullopt);
    panel.track->model().ShowSelection({100, 100});
    for (int i = 0; i < 40 && panel.view.SecondsPerUnit() > TrackViewModel::kFinestSecondsPerUnit; ++i) panel.view.ZoomIn();
    QApplication::processEvents();
    ASSERT_EQ(panel.view.SecondsPerUnit(), TrackViewModel::kFinestSecondsPerUnit);
    ASSERT_GT(panel.view.Scale().ContentXOf(kSeconds), TrackViewModel::kWidestWindow);
    EXPECT_LE(panel.track->width(), TrackViewModel::kWidestWindow);
    EXPECT_GT(panel.view.Scale().originX, 0);

    // The cursor stayed in view, on the edge of its time.
    const int visible = panel.view.VisibleWidth();
    const double pixel = panel.view.Scale().SecondsOf(1);
    const int cursor = panel.track->selection().right;
    EXPECT_EQ(cursor, panel.view.Scale().XOf(100));
    ASSERT_GE(cursor - panel.view.ScrollX(), 150);
    ASSERT_LT(cursor - panel.view.ScrollX(), visible - 20);

    // A keyboard step is one frame here, not the time of a pixel's content position.
    panel.view.StepSelection(+1, false, true);
    EXPECT_EQ(panel.track->model().selection(), (Selection{100, 100 + 1.0 / kRate}));
    panel.track->model().ShowSelection({100, 100});

    // The painted samples change from the 99th second to the 100th at the cursor.
    const QImage shown = panel.track->grab(QRect(panel.view.ScrollX(), 0, visible, kHeight)).toImage();
    const Lane lane = LaneOf(0, 1, kHeight);
    const int inView = cursor - panel.view.ScrollX();
    EXPECT_EQ(WaveRows(shown, inView - 10), std::make_pair(lane.YOf(level(99)), lane.YOf(level(99))));
    EXPECT_EQ(WaveRows(shown, inView + 10), std::make_pair(lane.YOf(level(100)), lane.YOf(level(100))));

    // The ruler labels the same times.
    const auto marks = TimeRuler::Marks(panel.ruler->width(), panel.ruler->height(), panel.view.Scale(),
                                        panel.view.ScrollX(), panel.view.ScrollX() + visible);
    ASSERT_FALSE(marks.empty());
    EXPECT_TRUE(marks.front().text.startsWith(QStringLiteral("01:39.99"))) << marks.front().text.toStdString();
    EXPECT_TRUE(marks.back().text.startsWith(QStringLiteral("01:40.00"))) << marks.back().text.toStdString();

    // A drag selects the times under the mouse.
    panel.Press(cursor + 5);
    panel.Move(cursor - 95);
    panel.Release(cursor - 95);
    const Selection dragged = panel.track->model().selection();
    EXPECT_DOUBLE_EQ(dragged.start, panel.view.Scale().SecondsAt(cursor - 96));
    EXPECT_DOUBLE_EQ(dragged.end, panel.view.Scale().SecondsAt(cursor + 5));
    EXPECT_EQ(panel.Texts().substr(0, 17), "01:39.99 01:40.00");

    // The play line far ahead turns the view to it.
    panel.view.FollowPlayTime(119.5);
    EXPECT_LE(panel.view.Scale().SecondsAt(panel.view.ScrollX()), 119.5);
    EXPECT_GT(panel.view.Scale().SecondsAt(panel.view.ScrollX() + visible), 119.5);

    // Scrolling back across the window's edge: the content moves by exactly what was
    // scrolled, and the selection stays on its times.
    QScrollBar* bar = panel.scroll.horizontalScrollBar();
    const std::int64_t originBefore = panel.view.Scale().originX;
    std::int64_t left = panel.view.ContentLeft();
    for (int i = 0; i < 2000 && panel.view.Scale().originX == originBefore; ++i) {
        panel.view.ScrollLines(-500);
        ASSERT_EQ(panel.view.ContentLeft(), left - 500 * bar->singleStep());
        left = panel.view.ContentLeft();
    }
    EXPECT_LT(panel.view.Scale().originX, originBefore);
    EXPECT_EQ(panel.track->model().selection(), dragged);
    const TrackScale moved = panel.view.Scale();
    EXPECT_EQ(panel.track->selection(), (PixelSpan{moved.XOf(dragged.start), moved.XOf(dragged.end)}));

    // The audio's end is reachable.
    panel.view.ScrollToContent(INT64_MAX / 2);
    EXPECT_NEAR(panel.view.Scale().SecondsAt(panel.view.ScrollX() + visible), kSeconds, pixel);

    // A cut of the last minute, seen from the end: the view comes back to the new end.
    ASSERT_TRUE(OnCut(audio.session(), {60, kSeconds}).status);
    panel.view.InvalidatePanel();
    QApplication::processEvents();
    EXPECT_NEAR(panel.view.Scale().SecondsAt(panel.view.ScrollX() + visible), 60, pixel);

    // Back to fit: one window again.
    panel.view.ZoomToFit();
    QApplication::processEvents();
    EXPECT_EQ(panel.view.Scale().originX, 0);
    EXPECT_EQ(panel.view.ScrollX(), 0);
    EXPECT_EQ(panel.track->width(), TrackViewModel::kMinViewWidth);
}

// Fit and zoom to the selection, from a zoomed-in view scrolled elsewhere.
TEST(TrackZoom, FitAndZoomToSelectionShowWhatTheyName) {
    vt::test::TestSession audio(kRate, 1, 30 * kRate, Constant(30000));
    struct Row {
        const char* what;
        Selection selection;
        bool fit;  // Ctrl+0, else zoom to the selection
        // The view shows [shownFrom, shownTo]; NaN: the selection in the middle of the view
        // at the finest level.
        double shownFrom;
        double shownTo;
    } rows[] = {
        {"fit", {12, 12}, true, 0, 30},
        {"a selection", {10, 12.5}, false, 10, 12.5},
        {"a selection wider than the audio's fit", {0, 30}, false, 0, 30},
        {"a selection of a millisecond", {20, 20.001}, false, std::nan(""), std::nan("")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Panel panel(true);
        panel.Open(audio.session(), 1.0);
        panel.scroll.horizontalScrollBar()->setValue(2000);
        panel.track->model().ShowSelection(row.selection);
        if (row.fit) {
            panel.view.ZoomToFit();
        } else {
            panel.view.ZoomToSelection();
        }
        QApplication::processEvents();
        const int visible = panel.view.VisibleWidth();
        const double pixel = panel.view.Scale().SecondsAt(1);
        double from = row.shownFrom, to = row.shownTo;
        if (std::isnan(from)) {
            ASSERT_EQ(panel.view.SecondsPerUnit(), TrackViewModel::kFinestSecondsPerUnit);
            const double centre = (row.selection.start + row.selection.end) / 2;
            from = centre - visible / 2 * pixel;
            to = centre + visible / 2 * pixel;
        }
        EXPECT_NEAR(panel.view.Scale().SecondsAt(panel.view.ScrollX()), from, 1.5 * pixel);
        EXPECT_NEAR(panel.view.Scale().SecondsAt(panel.view.ScrollX() + visible), to, 1.5 * pixel);
        EXPECT_EQ(panel.view.AtFit(), to - from == 30);
        // The selection keeps its times.
        EXPECT_EQ(panel.track->model().selection(), (row.fit ? Selection{12, 12} : row.selection));
    }
    // A cursor: nothing to zoom to.
    Panel panel(true);
    panel.Open(audio.session(), 1.0);
    panel.track->model().ShowSelection({5, 5});
    panel.view.ZoomToSelection();
    EXPECT_EQ(panel.view.SecondsPerUnit(), 1);
}

// The window binds the track to its session before the import completes: a paint meanwhile
// leaves nothing behind that outlives the zoom the import picks.
TEST(TrackZoom, APaintBeforeTheImportPicksItsZoomLeavesNoWidthBehind) {
    vt::test::TestSession audio(kRate, 1, 100 * kRate, Constant(30000));
    Panel panel(true);
    panel.track->model().SetSession(&audio.session());
    panel.track->repaint();
    panel.view.OnImportCompleted(100, 60.0);
    QApplication::processEvents();
    ASSERT_EQ(panel.view.SecondsPerUnit(), 60);
    EXPECT_EQ(panel.track->width(), TrackViewModel::kMinViewWidth);
    EXPECT_EQ(panel.track->pictureWidth(0), 2 * 184 + 10);  // 1 2/3 units
}

TEST(TrackZoom, TheViewFollowsThePictureWidthAndTheBandFollowsTheSelectionTimes) {
    vt::test::TestSession audio(kRate, 1, 100 * kRate, Constant(30000));
    Panel panel(true);
    panel.Open(audio.session(), 60.0);
    ASSERT_EQ(panel.view.SecondsPerUnit(), 60);
    EXPECT_EQ(panel.track->width(), TrackViewModel::kMinViewWidth);
    panel.Press(92);
    panel.Move(184);
    panel.Release(184);
    const Selection times = panel.track->model().selection();
    EXPECT_DOUBLE_EQ(times.start, At(91) * 60);
    EXPECT_DOUBLE_EQ(times.end, 60);

    panel.ZoomInToOneSecondPerUnit();
    ASSERT_EQ(panel.view.SecondsPerUnit(), 1);
    EXPECT_EQ(panel.track->pictureWidth(0), 100 * 184 + 10);
    EXPECT_EQ(panel.track->width(), 100 * 184 + 10);
    EXPECT_EQ(panel.ruler->width(), 100 * 184 + 10);
    EXPECT_EQ(panel.scroll.widget()->width(), 100 * 184 + 10);
    EXPECT_EQ(panel.track->selection(), (PixelSpan{static_cast<int>(std::lround(At(91) * 60 * 184)), 60 * 184}));
    EXPECT_EQ(panel.track->model().selection().start, times.start);
    EXPECT_EQ(panel.track->model().selection().end, times.end);

    // Zooming out stops at fit (23 s per unit here, where the old levels went on to 60).
    while (!panel.view.AtFit()) panel.view.ZoomOut();
    EXPECT_EQ(panel.track->width(), TrackViewModel::kMinViewWidth);
    EXPECT_EQ(panel.track->selection(),
              (PixelSpan{panel.view.Scale().XOf(times.start), panel.view.Scale().XOf(times.end)}));
}

// Zoom keeps what the user looks at in view: the cursor (or the selection's centre, or the
// time under the mouse) keeps its place in the view, or comes to the middle when it was out
// of view.
TEST(TrackZoom, ZoomKeepsItsAnchorInView) {
    struct Row {
        const char* name;
        double startLevel;  // seconds per unit before the step
        int scroll;
        Selection selection;
        std::optional<double> anchor;  // the mouse's time; else the selection's centre
        bool in;
        std::optional<int> anchorInView;  // else the middle of the view
    } rows[] = {
        {"a cursor in view keeps its place", 5, 1000, {1300.0 / 184 * 5, 1300.0 / 184 * 5}, {}, true, 300},
        {"a selection's centre keeps its place", 5, 1000, {30, 40}, {}, true, 35 * 184 / 5 - 1000},
        {"a cursor out of view comes to the middle", 5, 0, {80, 80}, {}, true, std::nullopt},
        {"the mouse's time keeps its place", 1, 5000, {0, 0}, 5400.0 / 184, false, 400},
        {"zooming out far right keeps the cursor's place", 1, 15000, {15400.0 / 184, 15400.0 / 184}, {}, false, 400},
        {"below a second, a cursor keeps its place", 0.01, 5000, {5300 * 0.01 / 184, 5300 * 0.01 / 184}, {}, true, 300},
    };
    vt::test::TestSession audio(kRate, 1, 100 * kRate, Constant(30000));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Panel panel(true);
        panel.Open(audio.session(), row.startLevel);
        QApplication::processEvents();
        panel.scroll.horizontalScrollBar()->setValue(row.scroll);
        ASSERT_EQ(panel.view.ScrollX(), row.scroll);
        panel.track->model().ShowSelection(row.selection);
        if (row.in) {
            panel.view.ZoomIn(row.anchor);
        } else {
            panel.view.ZoomOut(row.anchor);
        }
        QApplication::processEvents();
        const double anchor = row.anchor.value_or((row.selection.start + row.selection.end) / 2);
        const double anchorX = anchor / panel.view.SecondsPerUnit() * 184;
        EXPECT_NEAR(anchorX - panel.view.ScrollX(), row.anchorInView.value_or(panel.view.VisibleWidth() / 2), 1.0);
    }
}

// The view scrolls at most until the audio's end reaches its right edge, however wide the
// content is, also after an edit shortened the audio: the scroll bar never runs past the audio.
TEST(TrackZoom, TheViewScrollsAtMostUntilTheEndReachesTheRightEdge) {
    struct Row {
        double seconds;
        double level;  // seconds per unit
        double cutTo;  // the audio is cut to this length first when positive
    } rows[] = {
        {3, 1, 0},    // all of it in view: nothing to scroll
        {100, 60, 0},
        {100, 1, 0},
        {100, 0.01, 0},
        {30, 1, 10},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.seconds << " s at " << row.level);
        vt::test::TestSession audio(kRate, 1, std::llround(row.seconds * kRate), Constant(30000));
        Panel panel(true);
        panel.Open(audio.session(), row.level);
        if (row.cutTo > 0) {
            ASSERT_TRUE(OnCut(audio.session(), {row.cutTo, row.seconds}).status);
            panel.view.InvalidatePanel();
        }
        QApplication::processEvents();
        QScrollBar* bar = panel.scroll.horizontalScrollBar();
        bar->setValue(bar->maximum());
        const double end = row.cutTo > 0 ? row.cutTo : row.seconds;
        EXPECT_EQ(panel.view.ScrollX(), std::max(panel.view.Scale().XOf(end) - panel.view.VisibleWidth(), 0));
    }
}

TEST(TrackZoom, ATrackOutlivingItsViewIsDetachedAndMeasuresAtOneSecondPerUnit) {
    QWidget host;
    auto* ruler = new TimeRuler(&host);
    auto* track = new SAudioTrack(&host);
    track->setGeometry(0, 20, 1600, kHeight);
    {
        TrackView view;
        view.Attach(track, ruler, nullptr, nullptr, nullptr, nullptr);
        view.ZoomTo(60);
        ASSERT_EQ(&track->model(), &view.model());
    }
    EXPECT_TRUE(track->hasOwnModel());
    EXPECT_TRUE(ruler->hasOwnModel());
    track->model().ShowSelection({1.0, 2.0});
    EXPECT_EQ(track->selection(), (PixelSpan{184, 368}));
    EXPECT_FALSE(host.grab().isNull());
}

// --- mouse and selection --------------------------------------------------------------------

TEST(TrackMouse, AClickGivesACursorAtTheClick) {
    vt::test::TestSession audio(kRate, 1, 3 * kRate, Constant(30000));
    Panel panel;
    panel.Open(audio.session());
    panel.Press(100);
    panel.Release(100);
    EXPECT_EQ(panel.track->selection(), (PixelSpan{99, 100}));
    EXPECT_DOUBLE_EQ(panel.track->model().selection().start, At(100));
    EXPECT_DOUBLE_EQ(panel.track->model().selection().end, At(100));
    EXPECT_EQ(panel.Texts(), "00:00.54 00:00.54 00:00.00");
    const QImage image = panel.Grab();
    EXPECT_TRUE(vt::test::SameRgb(image.pixel(99, 0), SAudioTrack::kCursorColor));
    EXPECT_FALSE(vt::test::SameRgb(image.pixel(0, 0), SAudioTrack::kCursorColor));
}

TEST(TrackMouse, DragsEitherSideOfTheAnchor) {
    struct Case {
        const char* what;
        int press;
        std::vector<double> moves;
        PixelSpan selection;
        double start;
        double end;
        const char* texts;
    } cases[] = {
        {"right", 100, {300}, {99, 300}, At(99), At(300), "00:00.53 00:01.63 00:01.09"},
        {"left", 300, {100}, {99, 300}, At(99), At(300), "00:00.53 00:01.63 00:01.09"},
        {"back over the anchor", 300, {100, 300}, {299, 300}, At(300), At(300), "00:01.63 00:01.63 00:00.00"},
        {"onto the anchor's left", 300, {100, 299}, {299, 300}, At(300), At(300), "00:01.63 00:01.63 00:00.00"},
        {"left of the track edge", 100, {-50}, {-51, 100}, 0, At(100), "00:00.00 00:00.54 00:00.54"},
        // The 3 s of audio end at x 552; the track goes on to 1600.
        {"past the audio's end", 100, {700}, {99, 552}, At(99), 3.0, "00:00.53 00:03.00 00:02.46"},
        {"from past the end back into the audio", 700, {300}, {299, 552}, At(299), 3.0, "00:01.62 00:03.00 00:01.37"},
        {"wholly past the end", 700, {900}, {551, 552}, 3.0, 3.0, "00:03.00 00:03.00 00:00.00"},
    };
    for (const auto& c : cases) {
        vt::test::TestSession audio(kRate, 1, 3 * kRate, Constant(30000));
        Panel panel;
        panel.Open(audio.session());
        panel.Press(c.press);
        for (double x : c.moves) panel.Move(x);
        panel.Release(c.moves.back());
        EXPECT_EQ(panel.track->selection(), c.selection) << c.what;
        EXPECT_DOUBLE_EQ(panel.track->model().selection().start, c.start) << c.what;
        EXPECT_DOUBLE_EQ(panel.track->model().selection().end, c.end) << c.what;
        EXPECT_EQ(panel.Texts(), c.texts) << c.what;
    }
}

TEST(TrackMouse, TheSelectionBandIsBlendedOverTheTrack) {
    vt::test::TestSession audio(kRate, 1, 3 * kRate, Constant(30000));
    Panel panel;
    panel.Open(audio.session());
    panel.Press(100);
    panel.Move(300);
    panel.Release(300);
    const QImage image = panel.Grab();
    // 213 at 180/255 over 238.
    const QRgb inside = image.pixel(200, 2);
    EXPECT_NEAR(qRed(inside), 220, 1);
    EXPECT_EQ(qRed(inside), qBlue(inside));
    EXPECT_EQ(image.pixel(98, 2), image.pixel(301, 2));
    EXPECT_EQ(qRed(image.pixel(98, 2)), 0xee);
}

TEST(TrackMouse, AfterAnEditTheSelectionStartsWhereTheEditHappened) {
    // Long enough for the widest selection below: a selection stops at the end of the audio.
    vt::test::TestSession audio(kRate, 1, 4 * kRate, Constant(30000));
    Panel panel;
    panel.Open(audio.session());
    // An insertion at a click selects what was inserted.
    panel.Press(100);
    panel.Release(100);
    panel.track->SetSelectionWidth(460);
    EXPECT_EQ(panel.track->selection(), (PixelSpan{100, 560}));
    EXPECT_DOUBLE_EQ(panel.track->model().selection().start, At(100));
    EXPECT_DOUBLE_EQ(panel.track->model().selection().end, At(560));
    EXPECT_EQ(panel.Texts(), "00:00.54 00:03.04 00:02.50");
    // A cut leaves a cursor where the cut selection started.
    panel.track->SetSelectionWidth(1);
    EXPECT_EQ(panel.track->selection(), (PixelSpan{99, 100}));
    EXPECT_DOUBLE_EQ(panel.track->model().selection().end, At(100));
    EXPECT_DOUBLE_EQ(panel.track->model().selection().start, At(100));
}

TEST(TrackMouse, AnEditsSelectionIsShownWithItsExactTimes) {
    vt::test::TestSession audio(kRate, 1, 30 * kRate, Constant(30000));
    Panel panel;
    panel.Open(audio.session(), 30.0);
    ASSERT_EQ(panel.view.SecondsPerUnit(), 30);
    panel.track->model().ShowSelection({1.0, 3.5});
    EXPECT_EQ(panel.track->model().selection().start, 1.0);
    EXPECT_EQ(panel.track->model().selection().end, 3.5);
    EXPECT_EQ(panel.Texts(), "00:01.00 00:03.50 00:02.50");
    // Narrower than 2 pixels at this scale, the band still shows a selection, not a cursor.
    EXPECT_EQ(panel.track->selection(), (PixelSpan{6, 21}));
    panel.track->model().ShowSelection({0.1, 0.2});
    EXPECT_EQ(panel.track->selection(), (PixelSpan{1, 3}));
    EXPECT_EQ(panel.track->model().selection().start, 0.1);

    panel.track->model().ShowSelection({12.0, 12.0});
    EXPECT_EQ(panel.track->selection(), (PixelSpan{73, 74}));
    EXPECT_EQ(panel.track->model().selection().start, 12.0);
    EXPECT_EQ(panel.Texts(), "00:12.00 00:12.00 00:00.00");
}

// A time has one place on the track whatever shows it: the cursor, a selection's start and
// the play line stand on its nearest edge, and the audio's end is where a drag past it stops
// and how far the view scrolls.
TEST(TrackMouse, ATimeHasOneEdgeForCursorSelectionPlayLineAndEnd) {
    // 99.88 s: the end lies 0.29 of a pixel past edge 306 at 60 s per unit.
    constexpr std::int64_t kFrames = 818200;
    const double end = static_cast<double>(kFrames) / kRate;
    vt::test::TestSession audio(kRate, 1, kFrames, Constant(30000));
    Panel panel(true);
    panel.Open(audio.session(), 60.0);
    ASSERT_EQ(panel.view.SecondsPerUnit(), 60);
    const std::pair<double, int> edges[] = {{10.0, 31}, {40.1, 123}, {50.08, 154}, {end, 306}};
    for (const auto& [t, x] : edges) {
        panel.track->model().ShowSelection({t, t});
        EXPECT_EQ(panel.track->selection().right, x) << t;
        panel.track->model().ShowSelection({t, t + 30});
        EXPECT_EQ(panel.track->selection().left, x) << t;
        panel.track->model().SetPlaySeconds(t);
        EXPECT_EQ(panel.track->playLineX(), x) << t;
    }

    panel.Press(100);
    panel.Move(700);
    panel.Release(700);
    EXPECT_EQ(panel.track->selection().right, 306);
    EXPECT_EQ(panel.track->model().selection().end, end);
    EXPECT_EQ(panel.end.text(), FormatSeconds(end));
    // The view scrolls until that edge reaches its right side (at a level where it can).
    panel.view.ZoomTo(1, 0.0);
    QApplication::processEvents();
    QScrollBar* bar = panel.scroll.horizontalScrollBar();
    bar->setValue(bar->maximum());
    EXPECT_EQ(panel.view.ScrollX() + panel.view.VisibleWidth(), 18378);  // 18377.9
}

TEST(TrackMouse, DraggingPastTheVisibleEdgesScrollsOneLinePerMove) {
    vt::test::TestSession audio(kRate, 1, 30 * kRate, Constant(30000));
    Panel panel(true);
    panel.Open(audio.session());
    panel.ZoomInToOneSecondPerUnit();
    ASSERT_EQ(panel.track->width(), 30 * 184 + 10);
    QScrollBar* bar = panel.scroll.horizontalScrollBar();
    const int line = bar->singleStep();
    const int visible = panel.view.VisibleWidth();
    ASSERT_GT(line, 0);
    ASSERT_LT(visible, 800);

    // The pointer stays put on screen while the content moves under it.
    const auto moveTo = [&](int viewportX) { panel.Move(viewportX + panel.view.ScrollX()); };
    panel.Press(700);
    moveTo(visible + 5);
    EXPECT_EQ(panel.view.ScrollX(), line);
    moveTo(visible + 5);
    EXPECT_EQ(panel.view.ScrollX(), 2 * line);
    EXPECT_EQ(panel.track->selection(), (PixelSpan{699, visible + 5 + 2 * line}));
    moveTo(visible - 5);
    EXPECT_EQ(panel.view.ScrollX(), 2 * line);
    moveTo(-5);
    EXPECT_EQ(panel.view.ScrollX(), line);
    EXPECT_EQ(panel.track->selection(), (PixelSpan{-6 + line, 700}));
    panel.Release(0);
}

TEST(TrackInsertSilence, OkWithALengthInsertsItAtTheCursorAndSelectsExactlyIt) {
    const auto ramp = [](std::int64_t frame, int) { return static_cast<std::int16_t>(frame % 1000 + 1); };
    vt::test::TestSession audio(kRate, 1, 3 * kRate, ramp);
    Panel panel;
    panel.Open(audio.session());
    panel.Press(184);  // one second in
    panel.Release(184);

    InsertAudioActions actions;
    actions.insertSilence = [&](double seconds) {
        const Selection at = panel.track->model().selection();
        const EditResult result = InsertSilence(audio.session(), at, seconds);
        ASSERT_TRUE(result.status) << result.status.message();
        panel.track->model().ShowSelection(result.selection);
    };
    InsertAudio dialog(nullptr, actions);
    dialog.show();
    dialog.findChild<QLineEdit*>(QStringLiteral("edit_spin"))->setText(QStringLiteral("00:02.50"));
    dialog.findChild<QAbstractButton*>(QStringLiteral("btn_ok"))->click();
    EXPECT_EQ(dialog.result(), InsertAudio::kClosed);

    const auto samples = test::ReadPcm(audio.session().GetCurrentVersionPath());
    ASSERT_EQ(samples.size(), std::size_t{3 * kRate + kRate * 5 / 2});
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const auto frame = static_cast<std::int64_t>(i);
        const std::int16_t expected = frame < kRate ? ramp(frame, 0)
                                      : frame < kRate + kRate * 5 / 2 ? 0
                                                                      : ramp(frame - kRate * 5 / 2, 0);
        ASSERT_EQ(samples[i], expected) << "frame " << i;
    }
    EXPECT_EQ(panel.track->model().selection().start, 1.0);
    EXPECT_EQ(panel.track->model().selection().end, 3.5);
    EXPECT_EQ(panel.track->selection().width(), panel.view.Scale().XOf(2.5));
    EXPECT_EQ(panel.Texts(), "00:01.00 00:03.50 00:02.50");
    EXPECT_EQ(panel.track->pictureCount(), 2);
    EXPECT_EQ(panel.track->pictureWidth(1), 6 * 184 + 10);
}

TEST(TrackPlayback, ThePlayLineFollowsTheTimeAndTurnsThePage) {
    // Long enough that 15 s per unit is finer than the whole audio fitted to the view.
    vt::test::TestSession audio(kRate, 1, 100 * kRate, Constant(30000));
    Panel panel(true);
    panel.Open(audio.session());
    panel.ZoomInToOneSecondPerUnit();
    const int visible = panel.view.VisibleWidth();
    panel.view.FollowPlayTime(2.0);
    EXPECT_EQ(panel.view.ScrollX(), 0);
    EXPECT_EQ(panel.track->playLineX(), 368);

    panel.view.FollowPlayTime(At(visible) + 0.5);
    EXPECT_EQ(panel.view.ScrollX(), panel.scroll.horizontalScrollBar()->pageStep());
    EXPECT_EQ(panel.track->playLineX(), visible + 92);

    // A zoom moves the play line to its time on the new scale, as it moves the cursor: to
    // the nearest edge (10 s is 122.7 pixels at 15 s per unit).
    panel.view.FollowPlayTime(10.0);
    const std::pair<void (TrackView::*)(std::optional<double>), int> zooms[] = {
        {&TrackView::ZoomOut, 368}, {&TrackView::ZoomOut, 123}, {&TrackView::ZoomIn, 368}};
    for (const auto& [zoom, x] : zooms) {
        (panel.view.*zoom)(std::nullopt);
        EXPECT_EQ(panel.track->playLineX(), x) << panel.view.SecondsPerUnit() << " s per unit";
    }
}

// The view keeps the play line in view, by whole pages forward and back to it after a jump
// (a loop's wrap, a seek), unless the user moved the view away; once the line is back in
// view it follows again.
TEST(TrackPlayback, TheViewFollowsThePlayLineUnlessTheUserMovedItAway) {
    vt::test::TestSession audio(kRate, 1, 100 * kRate, Constant(30000));
    Panel panel(true);
    panel.Open(audio.session(), 0.01);  // 18,400 pixels a second
    QScrollBar* bar = panel.scroll.horizontalScrollBar();
    const int visible = panel.view.VisibleWidth();
    ASSERT_EQ(bar->pageStep(), visible);
    const auto lineInView = [&] {
        const int x = panel.track->playLineX();
        return x >= panel.view.ScrollX() && x < panel.view.ScrollX() + visible;
    };
    struct Row {
        const char* what;
        double seconds;
        int userPages;  // pages the user moves the view first
        bool followed;  // the line is in view afterwards
        int scroll;     // -1: wherever following put it
    } rows[] = {
        {"in view", 0.01, 0, true, 0},
        {"many pages on at once", 0.5, 0, true, 9200 / visible * visible},
        {"back to the start of a loop", 0.1, 0, true, 1840},
        {"after the user moved the view on", 0.2, 5, false, 1840 + 5 * visible},
        {"back in view: followed again", (1840 + 5.5 * visible) / 18400.0, 0, true, 1840 + 5 * visible},
        {"and on past the edge", (1840 + 6.5 * visible) / 18400.0, 0, true, 1840 + 6 * visible},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (int i = 0; i < row.userPages; ++i) bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        panel.view.FollowPlayTime(row.seconds);
        EXPECT_EQ(panel.track->playLineX(), panel.view.Scale().XOf(row.seconds));
        EXPECT_EQ(lineInView(), row.followed);
        EXPECT_EQ(panel.view.ScrollX(), row.scroll);
    }
}

}  // namespace
}  // namespace vt::ui
