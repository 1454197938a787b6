/*
 * Copies the whole virtual desktop, or the monitor under the pointer, into a reused picture and
 * can paint the cursor in. Both go through grabInto, which turns an empty area into an empty
 * picture and a failed read into a white one.
 */
#include "capture/ScreenGrab.h"

#include "capture/DesktopGeometry.h"
#include "capture/Log.h"

#include <QPainter>

namespace {

// Makes `picture` an opaque picture of `size`, keeping its memory when it already is one.
void resizePicture(Picture &picture, QSize size)
{
    // A picture with an alpha channel is replaced even at the right size, so the result is always
    // opaque.
    if (picture.size() != size || picture.hasAlpha())
        picture = Picture(size.width(), size.height());
}

void grabInto(ScreenSource &screen, const QRect &area, Picture &picture)
{
    // An empty area leaves an empty picture, and the callers stop on it.
    if (area.isEmpty()) {
        picture = Picture();
        return;
    }
    if (const Status grabbed = screen.grab(area, picture); !grabbed.ok()) {
        qCWarning(lcCapture, "%ls", qUtf16Printable(grabbed.error().message));
        resizePicture(picture, area.size());
        picture.mutableImage().fill(0xffffffffu);
    }
}

} // namespace

void GrabDesktop(DesktopServices &desktop, Picture &picture, bool withCursor, QPoint *cursorDrawPos)
{
    const std::vector<QRect> monitors = desktop.screen.monitors();
    const QRect area = virtualDesktopRect(monitors);
    grabInto(desktop.screen, area, picture);
    if (picture.isEmpty())
        return;
    if (monitors.size() > 1) {
        // What lies between and beside the monitors is no part of any screen.
        QRegion uncovered(area);
        // With a 1920 × 1080 monitor at (0, 0) beside a 1280 × 1024 one at (1920, 0), the area is
        // 3200 × 1080 and the 1280 × 56 strip under the second monitor stays uncovered.
        for (const QRect &monitor : monitors)
            uncovered -= monitor;
        if (!uncovered.isEmpty()) {
            QPainter painter(&picture.mutableImage());
            // The region is in desktop coordinates, and the picture's (0, 0) is the area's
            // top-left.
            painter.setClipRegion(uncovered.translated(-area.topLeft()));
            painter.fillRect(picture.rect(), Qt::white);
        }
    }
    if (withCursor)
        DrawMouseCursor(desktop.screen, picture, area.topLeft(), cursorDrawPos);
}

void GrabMonitorAtCursor(DesktopServices &desktop, Picture &picture, bool withCursor, QPoint *cursorDrawPos)
{
    // An unknown pointer position counts as (0, 0).
    const QPoint pointer = desktop.input.pointerPosition().value_or(QPoint());
    const QRect monitor = MonitorBoundsAt(desktop.screen.monitors(), pointer);
    grabInto(desktop.screen, monitor, picture);
    if (!picture.isEmpty() && withCursor)
        DrawMouseCursor(desktop.screen, picture, monitor.topLeft(), cursorDrawPos);
}

bool DrawMouseCursor(ScreenSource &screen, Picture &picture, QPoint origin, QPoint *cursorDrawPos)
{
    const std::optional<CursorImage> cursor = screen.cursor();
    if (!cursor || cursor->image.isNull() || picture.isEmpty())
        return false;
    // With the cursor at (500, 300), a hot spot of (4, 4) and an origin of (0, 0), the cursor is
    // drawn from (496, 296).
    const QPoint topLeft = cursor->position - cursor->hotSpot - origin;
    if (cursorDrawPos)
        *cursorDrawPos = topLeft;
    QPainter painter(&picture.mutableImage());
    painter.drawImage(topLeft, cursor->image);
    return true;
}
