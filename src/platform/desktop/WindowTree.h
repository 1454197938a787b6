#pragma once

#include "platform/desktop/WindowId.h"
#include "platform/desktop/WindowSnapshot.h"
#include "platform/picture/Result.h"

#include <QPoint>

#include <optional>
#include <vector>

// The windows of the desktop: their geometry and stacking, and which one is in front.
class WindowTree {
public:
    virtual ~WindowTree();

    // Takes a snapshot of every visible window, leaving out the windows in `exclude` (our own
    // overlays, with everything inside them) so that what lies beneath them is found.
    // `withPointMap` builds the per-pixel map for many window-at-point questions.
    virtual WindowSnapshot snapshot(const std::vector<WindowId> &exclude = {}, bool withPointMap = true) = 0;

    // The deepest window at a screen point right now (see WindowSnapshot::windowAt).
    virtual WindowId windowAt(QPoint point);

    // The window that has the keyboard focus as the user sees it (a top-level window), or none.
    virtual WindowId foregroundWindow() = 0;
    // The window still exists.
    virtual bool isWindow(WindowId window) = 0;
    // The window is minimised (iconified).
    virtual bool isMinimized(WindowId window) = 0;
    // Brings a minimised window back.
    virtual Status restore(WindowId window) = 0;
    // Asks the window manager to activate the window (raise it and give it the focus); without
    // a window manager, does both directly. The change may take effect a little later.
    virtual Status requestActivation(WindowId window) = 0;
    // Raises the window's top-level window and gives the window the input focus directly,
    // bypassing the window manager's own rules.
    virtual Status raiseAndFocus(WindowId window) = 0;
    // Puts `window`, one of our own windows that bypasses the window manager (a capture
    // overlay), directly beneath the top-level window that holds `above`, so that a window the
    // window manager stacks (a dialog opened over the overlay) shows over it.
    virtual Status stackBelow(WindowId window, WindowId above) = 0;
    // Asks the desktop to leave one of our own top-level windows out of its taskbar and pager.
    // Called before the window is shown, and again whenever it is shown, since the window
    // manager forgets a hidden window's states. Does nothing where there is no taskbar.
    virtual Status keepOffTaskbar(WindowId window);
    // The process id of the program that shows `window` (any window inside it, or its window
    // manager frame), as the program announced it; none where unknown.
    virtual std::optional<qint64> processId(WindowId window);
};
