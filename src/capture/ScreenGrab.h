#pragma once

#include "platform/desktop/DesktopServices.h"
#include "platform/picture/Picture.h"

// The grabs record in `cursorDrawPos` (when given) where the top-left corner of the cursor they
// drew went in the picture; nothing is recorded when they drew none.

// Copies the whole virtual desktop into `picture` (resized to it). With several monitors, the
// parts no monitor covers come out white. With `withCursor` the cursor is drawn in as well.
// When the screen cannot be read the picture is white at the desktop's size.
void GrabDesktop(DesktopServices &desktop, Picture &picture, bool withCursor, QPoint *cursorDrawPos = nullptr);

// Copies the monitor under the pointer into `picture` (resized to that monitor).
void GrabMonitorAtCursor(
    DesktopServices &desktop, Picture &picture, bool withCursor, QPoint *cursorDrawPos = nullptr);

// Draws the current cursor into `picture`, whose top-left pixel shows screen point `origin`.
// Nothing is drawn (and cursorDrawPos keeps its value) when the cursor is hidden or cannot be
// read. True when drawn.
bool DrawMouseCursor(ScreenSource &screen, Picture &picture, QPoint origin, QPoint *cursorDrawPos = nullptr);
