#pragma once

#include "platform/desktop/DesktopServices.h"
#include "platform/picture/Picture.h"

struct PanelState;

// Copies the whole virtual desktop into `picture` (resized to it). With several monitors, the
// parts no monitor covers come out white. With `withCursor` the cursor is drawn in as well.
// When the screen cannot be read the picture is white at the desktop's size.
void GrabDesktop(DesktopServices &desktop, Picture &picture, bool withCursor, PanelState &panel);

// Copies the monitor under the pointer into `picture` (resized to that monitor).
void GrabMonitorAtCursor(DesktopServices &desktop, Picture &picture, bool withCursor, PanelState &panel);

// Draws the current cursor into `picture`, whose top-left pixel shows screen point `origin`,
// and records where its top-left corner went in panel.cursorDrawPos. Nothing is drawn (and
// cursorDrawPos keeps its value) when the cursor is hidden or cannot be read. True when drawn.
bool DrawMouseCursor(ScreenSource &screen, Picture &picture, QPoint origin, PanelState &panel);
