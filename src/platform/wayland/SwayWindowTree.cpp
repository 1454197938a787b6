/*
 * Turns sway's JSON tree into the program's window snapshot and window operations. snapshot goes
 * through every output, takes only its current workspace, and collects the visible views of that
 * workspace, tiled ones before floating ones, numbered in that order; the point map covers the
 * union of the output rectangles. Ids with NativeBit are handled through sway commands, and X11
 * ids go to ownWindows, the XWayland tree, which also takes every operation sway offers no command
 * for. Each query fetches a fresh tree over IPC.
 */
#include "platform/wayland/SwayWindowTree.h"

#include "platform/wayland/SwayIpc.h"

#include <QJsonArray>

#include <algorithm>
#include <functional>

namespace {

// A missing key reads as 0, so a node without the rectangle gives an empty QRect at the origin.
QRect rectOf(const QJsonObject &node, const char *key)
{
    const QJsonObject rect = node.value(QLatin1String(key)).toObject();
    return QRect(rect.value(QLatin1String("x")).toInt(), rect.value(QLatin1String("y")).toInt(),
        rect.value(QLatin1String("width")).toInt(), rect.value(QLatin1String("height")).toInt());
}

// A view (a window of a program), as opposed to the containers that arrange them.
bool isView(const QJsonObject &node)
{
    // Anything with tiled or floating children counts as a container, even if it has a pid.
    return node.contains(QLatin1String("pid")) && node.value(QLatin1String("nodes")).toArray().isEmpty()
        && node.value(QLatin1String("floating_nodes")).toArray().isEmpty();
}

WindowId idOf(const QJsonObject &node)
{
    // A node with an X11 id keeps it; otherwise "window" is null or absent and reads as 0.
    // Example: a container with id 42 becomes 0x8000002A.
    const qint64 x11 = node.value(QLatin1String("window")).toInteger();
    if (x11 > 0)
        return WindowId(std::uint32_t(x11));
    return WindowId(SwayWindowTree::NativeBit | std::uint32_t(node.value(QLatin1String("id")).toInteger()));
}

// Calls `visit` for every node below `node`, tiled children before floating ones.
void walk(const QJsonObject &node, const std::function<void(const QJsonObject &)> &visit)
{
    // Depth first: each child comes before its own descendants, and all of a node's tiled children
    // come before its floating ones.
    for (const char *key : {"nodes", "floating_nodes"}) {
        for (const QJsonValue &child : node.value(QLatin1String(key)).toArray()) {
            visit(child.toObject());
            walk(child.toObject(), visit);
        }
    }
}

} // namespace

SwayWindowTree::SwayWindowTree(std::unique_ptr<SwayIpc> ipc, WindowTree &ownWindows)
    : m_ipc(std::move(ipc)), m_ownWindows(ownWindows)
{
}

SwayWindowTree::~SwayWindowTree() = default;

QJsonObject SwayWindowTree::tree()
{
    Result<QJsonDocument> answer = m_ipc->request(SwayIpc::GetTree);
    // A failed request gives an empty object, which reads as a tree without windows.
    return answer ? answer->object() : QJsonObject();
}

WindowSnapshot SwayWindowTree::snapshot(const std::vector<WindowId> &exclude, bool withPointMap)
{
    std::vector<WindowNode> tiled;
    std::vector<WindowNode> floating;
    QRect area;
    const QJsonObject root = tree();
    for (const QJsonValue &outputValue : root.value(QLatin1String("nodes")).toArray()) {
        const QJsonObject output = outputValue.toObject();
        // The point map spans every output's rectangle, whether or not the output shows any
        // window.
        area |= rectOf(output, "rect");
        for (const QJsonValue &workspaceValue : output.value(QLatin1String("nodes")).toArray()) {
            const QJsonObject workspace = workspaceValue.toObject();
            // Only the workspace each output shows; the others' windows are out of sight.
            const QJsonValue current = output.value(QLatin1String("current_workspace"));
            // When current_workspace is absent or not a string, every workspace of the output is
            // taken.
            if (current.isString() && workspace.value(QLatin1String("name")).toString() != current.toString())
                continue;
            const auto add = [&](const QJsonObject &node, std::vector<WindowNode> &into) {
                // "visible" counts as true when absent, so only an explicit false drops a view.
                if (!isView(node) || !node.value(QLatin1String("visible")).toBool(true))
                    return;
                const WindowId id = idOf(node);
                if (std::find(exclude.begin(), exclude.end(), id) != exclude.end())
                    return;
                WindowNode window;
                window.id = id;
                window.bounds = rectOf(node, "rect");
                // A title bar sits above the rectangle sway gives the container.
                const QRect title = rectOf(node, "deco_rect");
                // Example: a rect of (0,30,800,570) with a title 30 high gives bounds from y=0 to
                // 599, 600 high.
                if (!title.isEmpty())
                    window.bounds.setTop(window.bounds.top() - title.height());
                window.region = QRegion(window.bounds);
                // window_rect is relative to the container's rect, hence the shift; the margins
                // are measured from the enlarged bounds, so the title bar falls in the top margin.
                const QRect content = rectOf(node, "window_rect").translated(rectOf(node, "rect").topLeft());
                window.frameExtents
                    = QMargins(content.left() - window.bounds.left(), content.top() - window.bounds.top(),
                        window.bounds.right() - content.right(), window.bounds.bottom() - content.bottom());
                // Only fullscreen mode counts as maximized; a window that fills its tiling area
                // does not.
                window.maximized = node.value(QLatin1String("fullscreen_mode")).toInt() != 0;
                into.push_back(window);
            };
            for (const QJsonValue &child : workspace.value(QLatin1String("nodes")).toArray()) {
                // Each workspace child is added itself and then its descendants, since walk visits
                // only the nodes below the one it is given.
                add(child.toObject(), tiled);
                walk(child.toObject(), [&](const QJsonObject &node) { add(node, tiled); });
            }
            for (const QJsonValue &child : workspace.value(QLatin1String("floating_nodes")).toArray()) {
                add(child.toObject(), floating);
                walk(child.toObject(), [&](const QJsonObject &node) { add(node, floating); });
            }
        }
    }
    std::vector<WindowNode> nodes = std::move(tiled);
    nodes.insert(nodes.end(), floating.begin(), floating.end());
    // topLevel is the stacking index: tiled views get the lower numbers and floating views the
    // higher ones.
    for (std::size_t i = 0; i < nodes.size(); ++i)
        nodes[i].topLevel = int(i);
    // An empty rectangle is passed when no point map is wanted.
    return WindowSnapshot(std::move(nodes), withPointMap ? area : QRect());
}

WindowId SwayWindowTree::foregroundWindow()
{
    WindowId focused;
    walk(tree(), [&](const QJsonObject &node) {
        // If more than one view reports focused, the last one walked wins; with none, a default
        // WindowId is returned.
        if (isView(node) && node.value(QLatin1String("focused")).toBool())
            focused = idOf(node);
    });
    return focused;
}

bool SwayWindowTree::isWindow(WindowId window)
{
    bool found = false;
    // Once a match is found, the rest of the tree is still walked but no longer compared.
    walk(tree(), [&](const QJsonObject &node) { found = found || (isView(node) && idOf(node) == window); });
    // Our own overlays bypass sway and are not in its tree.
    return found || (!(window.value & NativeBit) && m_ownWindows.isWindow(window));
}

bool SwayWindowTree::isMinimized(WindowId window)
{
    // sway minimises nothing; a window in the scratchpad is the nearest thing and is simply
    // not shown.
    return (window.value & NativeBit) ? false : m_ownWindows.isMinimized(window);
}

Status SwayWindowTree::restore(WindowId window)
{
    // A native window succeeds at once, since nothing was minimised.
    return (window.value & NativeBit) ? Status() : m_ownWindows.restore(window);
}

QString SwayWindowTree::criteria(WindowId window)
{
    // Example: 0x8000002A gives "[con_id=42]"; the X11 id 4194311 gives "[id=4194311]".
    if (window.value & NativeBit)
        return QStringLiteral("[con_id=%1]").arg(window.value & ~NativeBit);
    return QStringLiteral("[id=%1]").arg(window.value);
}

Status SwayWindowTree::requestActivation(WindowId window)
{
    // Only native windows go through a sway focus command; X11 windows are activated by the
    // XWayland tree.
    if (window.value & NativeBit)
        return m_ipc->command(criteria(window) + QStringLiteral(" focus"));
    return m_ownWindows.requestActivation(window);
}

Status SwayWindowTree::raiseAndFocus(WindowId window)
{
    // The same as requestActivation; no separate raise is sent.
    return requestActivation(window);
}

Status SwayWindowTree::stackBelow(WindowId window, WindowId above)
{
    // Stacking and taskbar hints go to the XWayland tree for every id, native ones included.
    return m_ownWindows.stackBelow(window, above);
}

Status SwayWindowTree::keepOffTaskbar(WindowId window)
{
    return m_ownWindows.keepOffTaskbar(window);
}
