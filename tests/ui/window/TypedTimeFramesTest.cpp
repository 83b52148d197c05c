// The typed times of tests/support/TypedTimeTable.h, typed into the window's start field: the
// cursor lands on the frames the CLI lands on for the same texts (tests/cli/CliTest.cpp), and
// the same texts are refused.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <cmath>
#include <map>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/support/TypedTimeTable.h"
#include "tests/ui/UiTestSupport.h"

namespace vt::ui {
namespace {

TEST(TypedTimeFramesTest, TypedTimesLandOnTheSameFramesAsInTheCli) {
    ScopedTempFolder media("vt-typed-frames");
    // Grouping the rows by format means one tone file and one window serve all rows that share a
    // rate and channel count.
    std::map<std::pair<int, int>, std::vector<const vt::test::TypedTimeRow*>> byFormat;
    for (const vt::test::TypedTimeRow& row : vt::test::kTypedTimeRows) {
        byFormat[{row.format.rate, row.format.channels}].push_back(&row);
    }
    for (const auto& [format, rows] : byFormat) {
        const auto [rate, channels] = format;
        SCOPED_TRACE(std::to_string(rate) + " Hz, " + std::to_string(channels) + " channels");
        const std::filesystem::path file = media.path() / (std::to_string(rate) + "-" + std::to_string(channels) + ".wav");
        ASSERT_TRUE(vt::test::MakeTone(file, rate, channels, vt::test::kTypedTimeFileSeconds));
        test::WindowFixture f;
        // The drop starts the import as a job, so the test waits for the jobs before it asks
        // whether the session has a file.
        f.window->OnFilesDropped({QString::fromStdString(file.string())});
        f.window->WaitForJobs();
        ASSERT_TRUE(f.session.hasFile());
        f.window->show();
        f.window->activateWindow();
        // Qt gives a widget keyboard focus only while its window is active, so the typing below
        // waits for activation.
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.window.get()));
        SelectionTimeEdits* edits = f.panel->timeEdits();
        ASSERT_NE(edits, nullptr);
        auto* start = f.window->findChild<QLabel*>(QStringLiteral("start_time"));
        ASSERT_NE(start, nullptr);

        for (const vt::test::TypedTimeRow* row : rows) {
            SCOPED_TRACE(row->text);
            // Each row starts again from a cursor at zero, so a refused text has a known selection
            // to be compared with and the previous row's result can't pass for this one's.
            f.panel->model().ShowSelection({0, 0});
            QTest::mouseClick(start, Qt::LeftButton);
            QLineEdit* field = edits->openField();
            ASSERT_NE(field, nullptr);
            // With the old text selected, the first typed character replaces it; otherwise the
            // row's text would be added to what the field already shows.
            field->selectAll();
            QTest::keyClicks(field, QString::fromLatin1(row->text));
            QTest::keyClick(field, Qt::Key_Return);
            const Selection s = f.panel->model().selection();
            // A negative frame in the table marks a text that must be refused: the field gives a
            // reason and the selection stays at zero.
            if (row->frame < 0) {
                EXPECT_FALSE(edits->lastRefusal().isEmpty());
                EXPECT_EQ(s, (Selection{0, 0}));
                continue;
            }
            EXPECT_TRUE(edits->lastRefusal().isEmpty()) << edits->lastRefusal().toStdString();
            // The selection holds whole frames: the seconds of a frame, exactly.
            EXPECT_EQ(s.start, static_cast<double>(row->frame) / rate);
            EXPECT_EQ(s.end, s.start);
            // Multiplying back may miss the whole number by a rounding error, so the product is
            // rounded: frame 1 at 44100 Hz is 1/44100 s and must come back as 1.
            EXPECT_EQ(std::llround(s.start * rate), row->frame);
        }
    }
}

}  // namespace
}  // namespace vt::ui
