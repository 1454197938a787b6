#pragma once

#include "platform/desktop/WindowTree.h"

#include <QJsonObject>

#include <memory>

class SwayIpc;

// The windows of a sway session as sway's IPC tree gives them: every window on the visible
// workspaces, native Wayland ones included, tiled ones below floating ones. sway tells their
// geometry, not their shapes nor their child windows, so each is one rectangle. XWayland windows
// keep their X11 ids; native ones get ids of their own (sway's container id with the top bit
// set, which no X11 id has). Our own windows, which are X11 windows, and everything sway cannot
// do are handled by `ownWindows`, the tree of XWayland.
class SwayWindowTree final : public WindowTree {
public:
    SwayWindowTree(std::unique_ptr<SwayIpc> ipc, WindowTree &ownWindows);
    ~SwayWindowTree() override;

    WindowSnapshot snapshot(const std::vector<WindowId> &exclude = {}, bool withPointMap = true) override;
    WindowId foregroundWindow() override;
    bool isWindow(WindowId window) override;
    bool isMinimized(WindowId window) override;
    Status restore(WindowId window) override;
    Status requestActivation(WindowId window) override;
    Status raiseAndFocus(WindowId window) override;
    Status stackBelow(WindowId window, WindowId above) override;
    Status keepOffTaskbar(WindowId window) override;

    static constexpr std::uint32_t NativeBit = 0x80000000u;

private:
    QJsonObject tree();
    // The criteria that name a window in a sway command.
    static QString criteria(WindowId window);

    std::unique_ptr<SwayIpc> m_ipc;
    WindowTree &m_ownWindows;
};
