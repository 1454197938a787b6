#pragma once

#include "platform/desktop/WindowId.h"
#include "platform/picture/Picture.h"
#include "platform/picture/Result.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <functional>
#include <optional>
#include <vector>

// The mouse cursor as the screen shows it right now.
struct CursorImage {
    // Premultiplied ARGB (QImage::Format_ARGB32_Premultiplied), drawn source-over: transparent
    // where the cursor is transparent.
    QImage image;
    // The pixel of the image that sits on the pointer position.
    QPoint hotSpot;
    // Pointer position in screen coordinates.
    QPoint position;
};

// The screen as pixels: monitor geometry, copies of the screen, the cursor image, single pixels.
// Screen coordinates are those of the desktop's root window; a monitor may lie at negative
// coordinates where the platform allows it.
class ScreenSource {
public:
    virtual ~ScreenSource();

    // Bounds of every monitor in screen coordinates, in the system's enumeration order, the
    // primary monitor first. Never empty while a screen exists.
    virtual std::vector<QRect> monitors() = 0;

    // Copies `area` (screen coordinates) of the live screen into `picture`, which becomes an
    // opaque picture of the area's size; parts of the area that lie off the screen come out
    // white. The picture's pixel memory is reused when it already has that size and is not
    // shared. On failure the picture's contents are undefined.
    virtual Status grab(const QRect &area, Picture &picture) = 0;

    // Gets ready for a grab of `area` soon, so that the first grab after start does not set up
    // and fault in its memory while the user waits. Called while the panel hides for a capture;
    // where there is nothing to prepare it does nothing.
    virtual void prepareGrab(const QRect &area) { (void)area; }

    // Lets the display take in the first frame of `window` (one of ours, made but hidden) before
    // it is shown: `draw` paints and flushes the whole window, and meanwhile the window is
    // mapped where the screen does not show it and the pointer passes through it, so nothing
    // changes for the user. A display reads a window's pixel memory slowly the first time it
    // shows it; after this, the real first frame costs what every later one does. Where that
    // cannot be arranged, `draw` still runs, with the window hidden as it was.
    virtual void drawUnseen(WindowId window, const std::function<void()> &draw)
    {
        (void)window;
        draw();
    }

    // The cursor image with its hot spot and the pointer position; none when the cursor is
    // hidden or its image cannot be read.
    virtual std::optional<CursorImage> cursor() = 0;

    // One pixel of the live screen (opaque RGB); none outside the screen.
    virtual std::optional<QRgb> pixel(QPoint point) = 0;
    // Paints one pixel directly onto the screen, over whatever window is there. The window
    // repaints it away the next time it draws that spot.
    virtual Status setPixel(QPoint point, QRgb color) = 0;
    // True when pixels painted with setPixel show and travel with a window's own copying of its
    // content (a scroll): no compositing manager draws the windows from copies of its own.
    virtual bool paintedPixelsShow() { return false; }
};
