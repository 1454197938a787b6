/*
 * Checks that scrollViewLayout cuts a view's scroll bars out of the window rectangle it copies,
 * and reports which bars exist and whether the vertical bar's position can be read. Each table row
 * gives an optional view state with the expected area and flags.
 */
#include "capture/ScrollViewLayout.h"

#include <gtest/gtest.h>

namespace {

// A bar built without a position gets −1 as both its position and its third value; any position of
// 0 or more pairs with 4000. The "unreadable" case uses a bar with no position.
ScrollBarState bar(const QRect &extents, int position = -1)
{
    return ScrollBarState {extents, position, position < 0 ? -1 : 4000};
}

TEST(ScrollViewLayout, LeavesTheBarsOutOfTheCopiedArea)
{
    const QRect window(100, 50, 900, 600); // right 999, bottom 649
    struct Case {
        const char *what;
        std::optional<ScrollViewState> view;
        QRect area;
        bool vertical;
        bool horizontal;
        bool verticalReadable;
    };
    // The right bar starts at x 988, so 988 − 100 = 888 columns remain. A 14-wide left bar moves
    // the left edge to 114 and leaves 886 columns. With both bars, 885 columns and 635 − 50 = 585
    // rows remain. A bar wholly outside the window leaves the area whole but still counts as
    // present.
    const Case cases[] = {
        {"nothing known: a vertical bar that cannot be read", std::nullopt, window, true, false, false},
        {"a view without bars", ScrollViewState {window, {}, {}}, window, false, false, false},
        {"an overlay bar at the right", ScrollViewState {window, bar({988, 50, 12, 600}, 0), {}},
            QRect(100, 50, 888, 600), true, false, true},
        {"a bar at the left", ScrollViewState {window, bar({100, 50, 14, 600}, 30), {}},
            QRect(114, 50, 886, 600), true, false, true},
        {"both bars, the vertical one unreadable",
            ScrollViewState {window, bar({985, 50, 15, 585}), bar({100, 635, 885, 15}, 0)},
            QRect(100, 50, 885, 585), true, true, false},
        {"a bar outside the window", ScrollViewState {window, bar({1200, 50, 12, 600}, 0), {}}, window, true,
            false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ScrollViewLayout layout = scrollViewLayout(window, c.view);
        EXPECT_EQ(layout.area, c.area);
        EXPECT_EQ(layout.bars.vertical, c.vertical);
        EXPECT_EQ(layout.bars.horizontal, c.horizontal);
        EXPECT_EQ(layout.bars.verticalReadable, c.verticalReadable);
    }
}

} // namespace
