#pragma once

#include "platform/desktop/WindowId.h"

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QRegion>

#include <cstdint>
#include <unordered_map>
#include <vector>

// One window of a snapshot: a top-level window as the user sees it (for a window that a window
// manager framed, the client window with the frame's bounds), or a child window inside one.
struct WindowNode {
    WindowId id;
    // Index of the parent node in WindowSnapshot::nodes(); -1 for a top-level window.
    int parent = -1;
    // Index of the top-level node this window belongs to (its own index for a top-level).
    int topLevel = 0;
    // The window rectangle in screen coordinates, outer edges: for a framed top-level window
    // the frame with its decorations, for any window its border included.
    QRect bounds;
    // Where the window can show itself, in screen coordinates: its shape (or its rectangle)
    // cut to the areas of its ancestors. Other windows stacked above it are not taken out.
    QRegion region;
    // True when `region` is not the plain rectangle `bounds` (a shaped window, or a child
    // window that reaches outside its parent).
    bool shaped = false;
    // Decorations the window manager put around the client (title bar, borders); zero when
    // the window has none.
    QMargins frameExtents;
    bool maximized = false;

    bool isTopLevel() const { return parent < 0; }
    bool decorated() const { return !frameExtents.isNull(); }
    // The window has a title bar.
    bool hasCaption() const { return frameExtents.top() > frameExtents.bottom(); }
};

// A picture of the window tree taken at one moment: every visible window with its geometry and
// shape, in painting order (each parent before its children, stacked siblings bottom to top).
// It answers "which window is at this point" locally, from a map holding one node index per
// pixel of `area`, so asking costs an array read and no trip to the display server.
class WindowSnapshot {
public:
    WindowSnapshot() = default;
    // `nodes` in painting order with consistent parent and topLevel indexes. With a non-empty
    // `area` (usually the whole screen) the per-pixel map over it is built at once; points
    // outside it, or a snapshot without a map, are answered by walking the nodes.
    WindowSnapshot(std::vector<WindowNode> nodes, const QRect &area);

    const std::vector<WindowNode> &nodes() const { return m_nodes; }
    bool isEmpty() const { return m_nodes.empty(); }
    const QRect &area() const { return m_area; }
    bool hasPointMap() const { return !m_map.empty(); }

    // The node of a window, or null when the snapshot does not hold it.
    const WindowNode *find(WindowId id) const;
    // The deepest window at `point` (screen coordinates): a child window where there is one,
    // else the top-level window; null over no window.
    const WindowNode *nodeAt(QPoint point) const;
    WindowId windowAt(QPoint point) const;
    const WindowNode &topLevelOf(const WindowNode &node) const { return m_nodes[node.topLevel]; }

private:
    const WindowNode *searchAt(QPoint point) const;
    void buildMap();

    std::vector<WindowNode> m_nodes;
    std::unordered_map<WindowId, int> m_index;
    QRect m_area;
    // Node index + 1 per pixel of m_area, row by row; 0 where no window is.
    std::vector<std::uint16_t> m_map;
};
