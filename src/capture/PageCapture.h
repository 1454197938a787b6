#pragma once

#include "platform/picture/Picture.h"

#include <QPoint>
#include <QSize>

#include <optional>
#include <vector>

// Where a page stands: its scroll offset, and the rows at the top and bottom of the viewport
// that elements staying in place while the page scrolls (a sticky header, a fixed footer) cover.
struct PageView {
    QPoint offset;
    int pinnedTop = 0;
    int pinnedBottom = 0;
    bool operator==(const PageView &) const = default;
};

// A web page shown in another program's window, as the page capture drives it: the page itself
// tells where it is scrolled, so frames are placed at their offsets without any image matching.
class PageDocument {
public:
    virtual ~PageDocument();

    // Size of the visible part of the page on the screen; every frame has it.
    virtual QSize viewport() const = 0;
    // Where the page stands now; none when the page no longer answers.
    virtual std::optional<PageView> view() = 0;
    // Scrolls so that `offset` is the viewport's top left, clamped at the page's ends, and returns
    // once the screen shows the page there. False when the page refused to scroll.
    virtual bool scrollTo(QPoint offset) = 0;
    // The viewport as the screen shows it now.
    virtual void copyFrame(Picture &frame) = 0;
    // Lets pending input through; true once the user asked to stop.
    virtual bool stopRequested() = 0;
};

// The page path: from the top, frames down one column until the page stops scrolling, then one
// step right and back to the top for the next column, until the page no longer scrolls right.
// Steps are 85 % of the viewport, so frames overlap; rows a pinned header or footer covers are
// taken only where no other frame shows the content behind them, so each appears once.
class PageCapture {
public:
    // The assembled page, or none when the page failed before anything was copied (it would not
    // scroll to its top, or did not say where it stood). A stop cuts the picture at the bottom
    // of the last frame copied.
    std::optional<Picture> run(PageDocument &document);

    // The offsets the frames were copied at, in order.
    const std::vector<QPoint> &offsets() const { return m_offsets; }

private:
    void copy(const Picture &frame, const PageView &view, bool columnTop);
    void ensureSize(int width, int height);

    Picture m_canvas;
    QSize m_size;
    std::vector<QPoint> m_offsets;
    int m_pinnedTop = 0;
    int m_pinnedBottom = 0;
};
