#pragma once

#include "capture/ScrollingCapture.h"
#include "platform/desktop/ScrollViews.h"

#include <QRect>

#include <optional>

// What the scrolling capture takes from the view the scrolled program describes: which bars it
// shows, whether the vertical one's position can be read, and the window's area with the bars
// left out (overlay bars are painted over the content while it scrolls).
struct ScrollViewLayout {
    ScrollBars bars;
    QRect area;
};

// `window` and the view in the same coordinates. Without a described view the window counts
// as having a vertical bar whose position cannot be read, and its whole area is copied.
ScrollViewLayout scrollViewLayout(const QRect &window, const std::optional<ScrollViewState> &view);
