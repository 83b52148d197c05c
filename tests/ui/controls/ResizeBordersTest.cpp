// The padding of the frameless main window resizes it from the edge or corner under the press.
#include <gtest/gtest.h>

#include "ui/controls/WindowMover.h"

namespace vt::ui {
namespace {

TEST(ResizeBorders, ThePaddingNamesItsEdgesAndCornersAndAMaximizedWindowHasNone) {
    const QSize size(800, 600);
    struct Case {
        QPoint at;
        bool maximized;
        Qt::Edges edges;
    };
    const Case cases[] = {
        {{400, 300}, false, {}},
        {{0, 300}, false, Qt::LeftEdge},
        {{9, 300}, false, Qt::LeftEdge},
        {{10, 300}, false, {}},
        {{790, 300}, false, Qt::RightEdge},
        {{789, 300}, false, {}},
        {{400, 0}, false, Qt::TopEdge},
        {{400, 599}, false, Qt::BottomEdge},
        {{2, 2}, false, Qt::LeftEdge | Qt::TopEdge},
        {{799, 599}, false, Qt::RightEdge | Qt::BottomEdge},
        {{795, 3}, false, Qt::RightEdge | Qt::TopEdge},
        {{0, 0}, true, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResizeBorders::EdgesAt(size, c.at, c.maximized), c.edges) << c.at.x() << "," << c.at.y();
    }
}

}  // namespace
}  // namespace vt::ui
