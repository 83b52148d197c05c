// The window on the desktop: where it opens, sharp pictures, the caption's double click.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "tests/ui/UiTestSupport.h"
#include "ui/dialogs/ProgressDlg.h"
#include "ui/window/WindowPlacement.h"

namespace vt::ui {
namespace {

TEST(WindowPlacement, AWindowOpensInsideTheScreensFreeArea) {
    // The first row is centred: (1920 - 1000) / 2 = 460 and (1040 - 650) / 2 = 195. In the last
    // row the 800 x 500 area is below the 900 x 600 minimum, so the window keeps its minimum size,
    // starts at the area's top left corner and runs over on the right and at the bottom.
    const struct {
        const char* name;
        QSize wanted, minimum;
        QRect available;
        QRect expect;
    } rows[] = {
        {"fits: centred", {1000, 650}, {200, 100}, {0, 0, 1920, 1040}, {460, 195, 1000, 650}},
        {"200 % on 1920 x 1080: shrunk to the free area", {2000, 1300}, {400, 300}, {0, 27, 960, 513},
         {0, 27, 960, 513}},
        {"a panel on the left", {1000, 650}, {200, 100}, {64, 0, 800, 600}, {64, 0, 800, 600}},
        {"larger than the area even at its smallest: the caption stays inside", {1000, 650}, {900, 600},
         {100, 50, 800, 500}, {100, 50, 900, 600}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(FittedGeometry(row.wanted, row.minimum, row.available), row.expect) << row.name;
    }
}

// The pictures of the layouts are drawn for their labels' size, not a small picture stretched.
TEST(SvgImages, LabelPicturesAreDrawnAtTheLabelsSize) {
    test::TestApp();
    test::WindowFixture f;
    SProgressDlg progress(f.window.get());
    int labels = 0;
    for (QWidget* root : {static_cast<QWidget*>(f.window.get()), static_cast<QWidget*>(&progress)}) {
        for (const QLabel* label : root->findChildren<QLabel*>()) {
            // Labels without this property carry no layout picture and are not judged.
            if (label->property("svgImage").toString().isEmpty()) continue;
            ++labels;
            const QPixmap picture = label->pixmap();
            // At a device pixel ratio of 2, a 20 x 10 label needs a picture of 40 x 20 pixels. The
            // next check makes sure the picture also carries that ratio, so that it is laid out as
            // 20 x 10 again.
            EXPECT_EQ(picture.size(), label->size() * label->devicePixelRatioF()) << label->objectName().toStdString();
            EXPECT_EQ(picture.deviceIndependentSize().toSize(), label->size()) << label->objectName().toStdString();
        }
    }
    // Without a lower bound the test would pass if no label had matched at all.
    EXPECT_GE(labels, 5);  // the main window's three and the progress dialog's two
}

TEST(Caption, ADoubleClickMaximisesAndRestores) {
    test::TestApp();
    test::WindowFixture f;
    f.window->show();
    QWidget* caption = f.window->findChild<QWidget*>(QStringLiteral("caption"));
    ASSERT_NE(caption, nullptr);
    QTest::mouseDClick(caption, Qt::LeftButton, Qt::NoModifier, QPoint(300, 20));
    // The window system may apply the new state later, hence the wait. It must have happened
    // before the second double click, which is meant to restore.
    ASSERT_TRUE(test::WaitUntil([&] { return f.window->isMaximized(); }));
    EXPECT_FALSE(f.button("restore")->isHidden());
    QTest::mouseDClick(caption, Qt::LeftButton, Qt::NoModifier, QPoint(300, 20));
    EXPECT_TRUE(test::WaitUntil([&] { return !f.window->isMaximized(); }));
}

}  // namespace
}  // namespace vt::ui
