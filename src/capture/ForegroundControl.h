#pragma once

#include "platform/desktop/DesktopServices.h"

#include <QRect>

#include <chrono>

class QWidget;

// Clicks a window once with a synthetic left click, to give it (and so the program) the
// foreground: at its top-left pixel when `atOrigin`, else at its bottom-right pixel. Waits
// up to about a second for the window to be the one at that point and gives up silently if it
// never is. The pointer is put back afterwards and the program's cursor is hidden meanwhile.
// True when the click was made.
bool ClickToActivate(DesktopServices &desktop, WindowId window, const QRect &bounds, bool atOrigin);
// The same for one of our own top-level windows.
bool ClickToActivate(DesktopServices &desktop, QWidget *window, bool atOrigin);

// Drops the mouse input that is on its way to the program's windows (moves, buttons, wheel),
// such as the tail of a synthetic click, so that no handler sees it.
void FlushMouseInput(InputService &input);

// Makes `window` the foreground window: restores it when minimised, asks the window manager to
// activate it and, if that is refused, raises and focuses it directly. True when it is the
// foreground window afterwards. Each attempt waits up to `wait` for the change to show.
bool ForceForeground(
    WindowTree &windows, WindowId window, std::chrono::milliseconds wait = std::chrono::milliseconds(500));

// The screen rectangle (in device pixels) of one of our own windows.
QRect screenRectOf(const QWidget *window);
