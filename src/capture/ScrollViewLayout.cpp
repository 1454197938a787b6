/*
 * Builds the scrolling capture's layout from the window rectangle and the optional described view:
 * notes which bars exist and whether the vertical position is readable, then trims the area by
 * each bar overlapping it.
 */
#include "capture/ScrollViewLayout.h"

ScrollViewLayout scrollViewLayout(const QRect &window, const std::optional<ScrollViewState> &view)
{
    ScrollViewLayout layout {ScrollBars {}, window};
    if (!view)
        return layout;
    layout.bars.vertical = view->vertical.has_value();
    layout.bars.horizontal = view->horizontal.has_value();
    layout.bars.verticalReadable = view->vertical && view->vertical->position >= 0;
    QRect &area = layout.area;
    // A bar is cut off on the side of the area it lies on (the left one in right-to-left layouts).
    if (view->vertical && view->vertical->extents.intersects(area)) {
        const QRect bar = view->vertical->extents;
        // Compares centres to pick the side. For example, with area x 0–799 and bar x 784–799, the
        // bar's centre 791 ≥ 399, so the right edge becomes 783.
        if (bar.center().x() >= area.center().x())
            area.setRight(std::min(area.right(), bar.left() - 1));
        else
            area.setLeft(std::max(area.left(), bar.right() + 1));
    }
    if (view->horizontal && view->horizontal->extents.intersects(area)) {
        const QRect bar = view->horizontal->extents;
        if (bar.center().y() >= area.center().y())
            area.setBottom(std::min(area.bottom(), bar.top() - 1));
        else
            area.setTop(std::max(area.top(), bar.bottom() + 1));
    }
    return layout;
}
