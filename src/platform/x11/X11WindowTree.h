#pragma once

#include "platform/desktop/WindowTree.h"
#include "platform/x11/X11Connection.h"

// The X11 window tree. A snapshot reads the whole tree level by level, sending the requests for
// every window of a level before waiting for any reply, so it costs a few round trips however
// many windows there are. Top-level windows are the clients (found by WM_STATE inside a window
// manager's frame) with their frame's bounds; child windows of a client are its controls; the
// window manager's own decoration windows count as part of the client.
class X11WindowTree final : public WindowTree {
public:
    explicit X11WindowTree(X11Connection &connection);

    WindowSnapshot snapshot(const std::vector<WindowId> &exclude = {}, bool withPointMap = true) override;
    WindowId foregroundWindow() override;
    bool isWindow(WindowId window) override;
    bool isMinimized(WindowId window) override;
    Status restore(WindowId window) override;
    Status requestActivation(WindowId window) override;
    Status raiseAndFocus(WindowId window) override;
    Status stackBelow(WindowId window, WindowId above) override;
    Status keepOffTaskbar(WindowId window) override;
    std::optional<qint64> processId(WindowId window) override;

    // The child of the root window that holds `window` (its frame under a window manager).
    xcb_window_t rootChildOf(xcb_window_t window);
    // The client window (with WM_STATE) that holds `window`, or the root child without one.
    xcb_window_t clientOf(xcb_window_t window);

private:
    X11Connection &m_connection;
};
