#pragma once

#include "platform/desktop/WindowId.h"

#include <QPoint>
#include <QRect>

#include <memory>
#include <optional>

// One scroll bar of another program's view, as that program describes it.
struct ScrollBarState {
    // Where the bar lies on the screen. Overlay bars lie over the content they scroll.
    QRect extents;
    // The position from the start of the range, in the program's own units (pixels for GTK and
    // Qt views); −1 when it cannot be read.
    int position = -1;
    // The largest position; −1 when it cannot be read.
    int range = -1;
};

// A scrollable view: its area on the screen and the bars it shows.
struct ScrollViewState {
    QRect area;
    std::optional<ScrollBarState> vertical;
    std::optional<ScrollBarState> horizontal;
};

// A scrollable view of another program, found once and read again as it scrolls.
class ScrollView {
public:
    virtual ~ScrollView();
    // Its bars as they stand now; none once the view cannot be asked any more.
    virtual std::optional<ScrollViewState> read() = 0;
};

// Finds the scrollable view under a point of another program's window, where the program
// describes its views to assistive technologies (on X11: AT-SPI2; GTK always, Qt when
// accessibility is on). Each question waits a short while at most, since the program may hang.
class ScrollViewFinder {
public:
    virtual ~ScrollViewFinder();
    // The view at `point` (screen coordinates) inside `window`; null when nothing is known: the
    // program is not described, or no view scrolls there.
    virtual std::unique_ptr<ScrollView> scrollViewAt(WindowId window, QPoint point) = 0;
};
