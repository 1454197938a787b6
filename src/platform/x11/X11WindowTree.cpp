#include "platform/x11/X11WindowTree.h"

#include <xcb/shape.h>

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

// A deep tree is a malicious or broken client; nobody nests real windows this far.
constexpr int MaxDepth = 32;

struct RawWindow {
    xcb_window_t id = XCB_NONE;
    int parent = -1;
    // The child of the root this window is in (its own index for a root child).
    int frame = -1;
    // Outer rectangle (border included) and inside area, in root coordinates.
    QRect outer;
    QRect inner;
    // The bounding shape in root coordinates, cut to the outer rectangle.
    QRegion region;
    bool hasWmState = false;
    // The window is a client (it has WM_STATE) or lies inside one.
    bool inClient = false;
    // For a root child: the client found inside it so far, or -1.
    int client = -1;
    std::vector<int> children;
};

struct PendingWindow {
    xcb_window_t id;
    int parent;
    QPoint parentOrigin;
};

QRegion regionFrom(const xcb_shape_get_rectangles_reply_t *reply)
{
    const xcb_rectangle_t *rects = xcb_shape_get_rectangles_rectangles(reply);
    const int count = xcb_shape_get_rectangles_rectangles_length(reply);
    std::vector<QRect> list;
    list.reserve(count);
    for (int r = 0; r < count; ++r)
        list.emplace_back(rects[r].x, rects[r].y, rects[r].width, rects[r].height);
    QRegion region;
    if (reply->ordering == XCB_CLIP_ORDERING_YX_BANDED) {
        // Already in QRegion's own banded form: taken over in one step instead of a union per
        // rectangle, which costs much for a round window of hundreds of rows.
        region.setRects(list.data(), int(list.size()));
    } else {
        for (const QRect &rect : list)
            region += rect;
    }
    return region;
}

// Everything about the visible windows of the tree, read level by level with one round trip
// per level: the requests for every window of a level go out before any reply is read. Inside
// a window manager's frame only the client is followed further down, not the decorations.
// Excluded windows are read as well: a frame is left out when the client it holds is excluded.
class TreeReader {
public:
    TreeReader(X11Connection &connection, const std::vector<WindowId> &exclude)
        : m_connection(connection), m_c(connection.xcb())
    {
        for (WindowId id : exclude)
            m_exclude.insert(id.value);
    }

    std::vector<RawWindow> windows;
    std::vector<int> rootChildren;

    void read()
    {
        const xcb_window_t root = m_connection.root();
        auto treeCookie = xcb_query_tree(m_c, root);
        auto clientsCookie
            = xcb_get_property(m_c, 0, root, m_connection.atoms().netClientList, XCB_ATOM_WINDOW, 0, 65536);
        auto tree = xcbReply(xcb_query_tree_reply, m_c, treeCookie);
        auto clients = xcbReply(xcb_get_property_reply, m_c, clientsCookie);
        if (!tree)
            return;
        if (clients && clients->format == 32) {
            const auto *ids = static_cast<const xcb_window_t *>(xcb_get_property_value(clients.get()));
            learnClientPaths(
                std::vector<xcb_window_t>(ids, ids + xcb_get_property_value_length(clients.get()) / 4));
        }
        std::vector<PendingWindow> level;
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
            level.push_back({children[i], -1, QPoint()});
        for (int depth = 0; depth < MaxDepth && !level.empty(); ++depth)
            level = readLevel(level);
    }

    bool excluded(xcb_window_t id) const { return m_exclude.contains(id); }

private:
    // A window manager lists its clients on the root. Walking up from each client to the root
    // tells which child of each frame leads to the client, so the frames' many decoration
    // windows need not be read at all.
    void learnClientPaths(std::vector<xcb_window_t> frontier)
    {
        QSet<xcb_window_t> visited;
        for (int depth = 0; depth < MaxDepth && !frontier.empty(); ++depth) {
            std::vector<xcb_query_tree_cookie_t> cookies;
            cookies.reserve(frontier.size());
            for (xcb_window_t window : frontier)
                cookies.push_back(xcb_query_tree(m_c, window));
            std::vector<xcb_window_t> next;
            for (std::size_t i = 0; i < frontier.size(); ++i) {
                auto tree = xcbReply(xcb_query_tree_reply, m_c, cookies[i]);
                if (!tree || tree->parent == XCB_NONE || tree->parent == tree->root)
                    continue;
                m_pathChildren[tree->parent].insert(frontier[i]);
                if (!visited.contains(tree->parent)) {
                    visited.insert(tree->parent);
                    next.push_back(tree->parent);
                }
            }
            frontier = std::move(next);
        }
    }

    struct Cookies {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
        xcb_shape_get_rectangles_cookie_t shape;
        xcb_get_property_cookie_t wmState;
        xcb_query_tree_cookie_t tree;
    };

    std::vector<PendingWindow> readLevel(const std::vector<PendingWindow> &level)
    {
        // Everything is asked for every window, visible or not: a few wasted replies for
        // unmapped windows cost far less than a second round trip.
        std::vector<Cookies> cookies;
        cookies.reserve(level.size());
        const bool shapes = m_connection.hasShape();
        for (const PendingWindow &pending : level) {
            Cookies c {};
            c.attributes = xcb_get_window_attributes(m_c, pending.id);
            c.geometry = xcb_get_geometry(m_c, pending.id);
            if (shapes)
                c.shape = xcb_shape_get_rectangles(m_c, pending.id, XCB_SHAPE_SK_BOUNDING);
            c.wmState
                = xcb_get_property(m_c, 0, pending.id, m_connection.atoms().wmState, XCB_ATOM_ANY, 0, 2);
            c.tree = xcb_query_tree(m_c, pending.id);
            cookies.push_back(c);
        }
        std::vector<int> added;
        std::vector<XcbReply<xcb_query_tree_reply_t>> trees;
        for (std::size_t i = 0; i < level.size(); ++i) {
            const PendingWindow &pending = level[i];
            auto attributes = xcbReply(xcb_get_window_attributes_reply, m_c, cookies[i].attributes);
            auto geometry = xcbReply(xcb_get_geometry_reply, m_c, cookies[i].geometry);
            XcbReply<xcb_shape_get_rectangles_reply_t> shape;
            if (shapes)
                shape = xcbReply(xcb_shape_get_rectangles_reply, m_c, cookies[i].shape);
            auto wmState = xcbReply(xcb_get_property_reply, m_c, cookies[i].wmState);
            auto tree = xcbReply(xcb_query_tree_reply, m_c, cookies[i].tree);
            // Only viewable windows that draw show anything; a window may also have gone away.
            if (!attributes || !geometry || !tree || attributes->map_state != XCB_MAP_STATE_VIEWABLE
                || attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
                continue;

            RawWindow window;
            window.id = pending.id;
            window.parent = pending.parent;
            const int border = geometry->border_width;
            const QPoint corner = pending.parentOrigin + QPoint(geometry->x, geometry->y);
            window.outer = QRect(corner, QSize(geometry->width + 2 * border, geometry->height + 2 * border));
            window.inner = QRect(corner + QPoint(border, border), QSize(geometry->width, geometry->height));
            // Shape rectangles are relative to the inside origin; an unshaped window reports one
            // rectangle covering itself and its border.
            window.region = shape
                ? regionFrom(shape.get()).translated(window.inner.topLeft()).intersected(window.outer)
                : QRegion(window.outer);
            window.hasWmState = wmState && wmState->type != XCB_NONE;

            const int index = int(windows.size());
            if (pending.parent < 0) {
                window.frame = index;
                rootChildren.push_back(index);
            } else {
                const RawWindow &parent = windows[pending.parent];
                window.frame = parent.frame;
                window.inClient = parent.inClient;
                windows[pending.parent].children.push_back(index);
            }
            window.inClient = window.inClient || window.hasWmState;
            windows.push_back(window);
            RawWindow &frame = windows[windows.back().frame];
            if (window.hasWmState && frame.client < 0)
                frame.client = index;
            added.push_back(index);
            trees.push_back(std::move(tree));
        }

        std::vector<PendingWindow> next;
        for (std::size_t i = 0; i < added.size(); ++i) {
            const RawWindow &window = windows[added[i]];
            // Once a frame's client is known, the frame's other windows are decorations.
            if (!window.inClient && windows[window.frame].client >= 0)
                continue;
            // Inside a frame, only the way down to the client matters.
            const auto path = m_pathChildren.constFind(window.id);
            const xcb_window_t *children = xcb_query_tree_children(trees[i].get());
            for (int c = 0; c < xcb_query_tree_children_length(trees[i].get()); ++c) {
                if (path == m_pathChildren.constEnd() || path->contains(children[c]))
                    next.push_back({children[c], added[i], window.inner.topLeft()});
            }
        }
        return next;
    }

    X11Connection &m_connection;
    xcb_connection_t *m_c;
    QSet<xcb_window_t> m_exclude;
    // For each ancestor of a listed client: its children on the way to clients.
    QHash<xcb_window_t, QSet<xcb_window_t>> m_pathChildren;
};

// The client inside a window manager's frame: the shallowest viewable window with WM_STATE.
int clientWithin(const std::vector<RawWindow> &windows, int frame)
{
    return windows[frame].client;
}

void addChildren(std::vector<WindowNode> &nodes, const TreeReader &reader, int rawParent, int parentNode,
    const QRegion &clip)
{
    const std::vector<RawWindow> &windows = reader.windows;
    for (int child : windows[rawParent].children) {
        const RawWindow &raw = windows[child];
        if (reader.excluded(raw.id))
            continue;
        WindowNode node;
        node.id = WindowId(raw.id);
        node.parent = parentNode;
        node.topLevel = nodes[parentNode].topLevel;
        node.bounds = raw.outer;
        node.region = raw.region.intersected(clip);
        if (node.region.isEmpty())
            continue;
        node.shaped = node.region != QRegion(node.bounds);
        const int index = int(nodes.size());
        nodes.push_back(node);
        // Children are clipped to their parent's inside, border excluded.
        addChildren(nodes, reader, child, index, node.region.intersected(raw.inner));
    }
}

} // namespace

X11WindowTree::X11WindowTree(X11Connection &connection) : m_connection(connection) { }

WindowSnapshot X11WindowTree::snapshot(const std::vector<WindowId> &exclude, bool withPointMap)
{
    TreeReader reader(m_connection, exclude);
    reader.read();
    const std::vector<RawWindow> &windows = reader.windows;

    // The top-level windows, bottom to top, with the client each frame holds.
    struct TopLevel {
        int frame;
        int client;
    };
    std::vector<TopLevel> topLevels;
    for (int frame : reader.rootChildren) {
        const int client = clientWithin(windows, frame);
        // One of our own windows, or its frame: leave out the frame with everything in it.
        if (reader.excluded(windows[frame].id) || (client >= 0 && reader.excluded(windows[client].id)))
            continue;
        topLevels.push_back({frame, client >= 0 ? client : frame});
    }

    // Window manager state of the clients, all requested before any reply is read.
    xcb_connection_t *c = m_connection.xcb();
    const auto &atoms = m_connection.atoms();
    struct StateCookies {
        xcb_get_property_cookie_t wmState, frameExtents, gtkExtents;
    };
    std::vector<StateCookies> stateCookies;
    stateCookies.reserve(topLevels.size());
    for (const TopLevel &top : topLevels) {
        const xcb_window_t id = windows[top.client].id;
        stateCookies.push_back({xcb_get_property(c, 0, id, atoms.netWmState, XCB_ATOM_ATOM, 0, 64),
            xcb_get_property(c, 0, id, atoms.netFrameExtents, XCB_ATOM_CARDINAL, 0, 4),
            xcb_get_property(c, 0, id, atoms.gtkFrameExtents, XCB_ATOM_CARDINAL, 0, 4)});
    }

    std::vector<WindowNode> nodes;
    nodes.reserve(windows.size());
    for (std::size_t t = 0; t < topLevels.size(); ++t) {
        const RawWindow &frame = windows[topLevels[t].frame];
        const RawWindow &client = windows[topLevels[t].client];
        auto netState = xcbReply(xcb_get_property_reply, c, stateCookies[t].wmState);
        auto frameExtents = xcbReply(xcb_get_property_reply, c, stateCookies[t].frameExtents);
        auto gtkExtents = xcbReply(xcb_get_property_reply, c, stateCookies[t].gtkExtents);

        WindowNode node;
        node.id = WindowId(client.id);
        node.bounds = frame.outer;
        node.region = frame.region;
        if (&client != &frame && client.region != QRegion(client.outer)) {
            // A shaped client in a frame the window manager left rectangular: the decorations
            // around it and the client's own shape.
            node.region = (frame.region - QRegion(client.outer)) + client.region.intersected(frame.region);
        }
        if (&client == &frame) {
            // Client-side decorations draw an invisible shadow margin inside the window.
            if (auto margins = X11Connection::marginsFrom(gtkExtents.get())) {
                node.bounds = frame.outer.marginsRemoved(*margins);
                node.region &= node.bounds;
            }
        }
        if (node.region.isEmpty() || node.bounds.isEmpty())
            continue;
        node.shaped = node.region != QRegion(node.bounds);
        if (auto margins = X11Connection::marginsFrom(frameExtents.get()))
            node.frameExtents = *margins;
        if (netState && netState->format == 32) {
            const auto *values = static_cast<const xcb_atom_t *>(xcb_get_property_value(netState.get()));
            const int count = xcb_get_property_value_length(netState.get()) / 4;
            const bool vertical
                = std::find(values, values + count, atoms.netWmStateMaximizedVert) != values + count;
            const bool horizontal
                = std::find(values, values + count, atoms.netWmStateMaximizedHorz) != values + count;
            node.maximized = vertical && horizontal;
        }
        const int index = int(nodes.size());
        node.topLevel = index;
        nodes.push_back(node);
        addChildren(nodes, reader, topLevels[t].client, index,
            node.region.intersected(client.inner).intersected(client.region));
    }
    return WindowSnapshot(std::move(nodes), withPointMap ? m_connection.rootRect() : QRect());
}

xcb_window_t X11WindowTree::rootChildOf(xcb_window_t window)
{
    xcb_connection_t *c = m_connection.xcb();
    for (int depth = 0; depth < MaxDepth && window != XCB_NONE; ++depth) {
        auto tree = xcbReply(xcb_query_tree_reply, c, xcb_query_tree(c, window));
        if (!tree)
            return XCB_NONE;
        if (tree->parent == tree->root || tree->parent == XCB_NONE)
            return window == tree->root ? XCB_NONE : window;
        window = tree->parent;
    }
    return XCB_NONE;
}

xcb_window_t X11WindowTree::clientOf(xcb_window_t window)
{
    // Climb until a window with WM_STATE (a managed client); without one, the root child.
    xcb_connection_t *c = m_connection.xcb();
    for (int depth = 0; depth < MaxDepth && window != XCB_NONE; ++depth) {
        if (!m_connection.property32(window, m_connection.atoms().wmState, m_connection.atoms().wmState)
                 .empty())
            return window;
        auto tree = xcbReply(xcb_query_tree_reply, c, xcb_query_tree(c, window));
        if (!tree)
            return XCB_NONE;
        if (tree->parent == tree->root)
            return window;
        if (window == tree->root)
            return XCB_NONE;
        window = tree->parent;
    }
    return XCB_NONE;
}

WindowId X11WindowTree::foregroundWindow()
{
    if (m_connection.windowManagerActivates()) {
        const auto active = m_connection.property32(
            m_connection.root(), m_connection.atoms().netActiveWindow, XCB_ATOM_WINDOW);
        if (active.empty() || active[0] == XCB_NONE)
            return WindowId();
        return WindowId(active[0]);
    }
    xcb_connection_t *c = m_connection.xcb();
    auto focus = xcbReply(xcb_get_input_focus_reply, c, xcb_get_input_focus(c));
    if (!focus || focus->focus == XCB_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT
        || focus->focus == m_connection.root())
        return WindowId();
    return WindowId(clientOf(focus->focus));
}

bool X11WindowTree::isWindow(WindowId window)
{
    if (!window)
        return false;
    xcb_connection_t *c = m_connection.xcb();
    return bool(xcbReply(xcb_get_window_attributes_reply, c, xcb_get_window_attributes(c, window.value)));
}

bool X11WindowTree::isMinimized(WindowId window)
{
    if (!window)
        return false;
    const auto &atoms = m_connection.atoms();
    // ICCCM: WM_STATE's first item is IconicState (3) for a minimised window.
    const auto state = m_connection.property32(window.value, atoms.wmState, atoms.wmState);
    if (!state.empty() && state[0] == 3)
        return true;
    const auto netState = m_connection.property32(window.value, atoms.netWmState, XCB_ATOM_ATOM);
    return std::find(netState.begin(), netState.end(), atoms.netWmStateHidden) != netState.end();
}

Status X11WindowTree::restore(WindowId window)
{
    // Mapping an iconic window asks the window manager to bring it back (ICCCM 4.1.4); without
    // one, it simply shows the window.
    xcb_connection_t *c = m_connection.xcb();
    if (!xcbSucceeded(c, xcb_map_window_checked(c, window.value)))
        return Error {QStringLiteral("the window no longer exists")};
    return {};
}

Status X11WindowTree::requestActivation(WindowId window)
{
    if (!m_connection.windowManagerActivates())
        return raiseAndFocus(window);
    // The request goes to the root window, which takes it whether or not the window exists;
    // only asking tells that a vanished window cannot be activated.
    if (!isWindow(window))
        return Error {QStringLiteral("the window no longer exists")};
    xcb_connection_t *c = m_connection.xcb();
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window.value;
    event.type = m_connection.atoms().netActiveWindow;
    // Source 2 (a pager, acting for the user): window managers honour it without applying
    // focus-stealing prevention, which is what a user's capture command asks for.
    event.data.data32[0] = 2;
    event.data.data32[1] = XCB_CURRENT_TIME;
    const auto cookie = xcb_send_event_checked(c, 0, m_connection.root(),
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char *>(&event));
    if (!xcbSucceeded(c, cookie))
        return Error {QStringLiteral("the activation request could not be sent")};
    return {};
}

Status X11WindowTree::stackBelow(WindowId window, WindowId above)
{
    xcb_connection_t *c = m_connection.xcb();
    const xcb_window_t top = rootChildOf(window.value);
    const xcb_window_t sibling = rootChildOf(above.value);
    if (top == XCB_NONE || sibling == XCB_NONE)
        return Error{QStringLiteral("the window no longer exists")};
    if (top == sibling)
        return {};
    // Restacking an override-redirect window is not redirected to the window manager, so the
    // server carries it out as asked, against the manager's own frame.
    const std::uint32_t values[] = {sibling, XCB_STACK_MODE_BELOW};
    const auto cookie = xcb_configure_window_checked(
        c, top, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    if (!xcbSucceeded(c, cookie))
        return Error{QStringLiteral("the window could not be restacked")};
    return {};
}

Status X11WindowTree::keepOffTaskbar(WindowId window)
{
    xcb_connection_t *c = m_connection.xcb();
    const auto &atoms = m_connection.atoms();
    const xcb_atom_t wanted[] = {atoms.netWmStateSkipTaskbar, atoms.netWmStateSkipPager};

    // An unmapped window carries its initial states in the property itself; the toolkit adds
    // its own to what it finds there when it maps the window (EWMH, _NET_WM_STATE).
    std::vector<std::uint32_t> states = m_connection.property32(window.value, atoms.netWmState, XCB_ATOM_ATOM);
    for (xcb_atom_t atom : wanted) {
        if (std::find(states.begin(), states.end(), atom) == states.end())
            states.push_back(atom);
    }
    const auto written = xcb_change_property_checked(c, XCB_PROP_MODE_REPLACE, window.value, atoms.netWmState,
                                                     XCB_ATOM_ATOM, 32, std::uint32_t(states.size()), states.data());
    if (!xcbSucceeded(c, written))
        return Error{QStringLiteral("the window no longer exists")};

    // A mapped window's states belong to the window manager, which changes them on request.
    const auto attributes
        = xcbReply(xcb_get_window_attributes_reply, c, xcb_get_window_attributes(c, window.value));
    if (!attributes || attributes->map_state == XCB_MAP_STATE_UNMAPPED)
        return {};
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window.value;
    event.type = atoms.netWmState;
    event.data.data32[0] = 1; // _NET_WM_STATE_ADD
    event.data.data32[1] = wanted[0];
    event.data.data32[2] = wanted[1];
    event.data.data32[3] = 1; // source: a normal application
    const auto sent = xcb_send_event_checked(c, 0, m_connection.root(),
                                             XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                                             reinterpret_cast<const char *>(&event));
    if (!xcbSucceeded(c, sent))
        return Error{QStringLiteral("the state request could not be sent")};
    return {};
}

Status X11WindowTree::raiseAndFocus(WindowId window)
{
    xcb_connection_t *c = m_connection.xcb();
    const xcb_window_t top = rootChildOf(window.value);
    if (top == XCB_NONE)
        return Error {QStringLiteral("the window no longer exists")};
    const std::uint32_t above[] = {XCB_STACK_MODE_ABOVE};
    const auto raised = xcb_configure_window_checked(c, top, XCB_CONFIG_WINDOW_STACK_MODE, above);
    const auto focused
        = xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_PARENT, window.value, XCB_CURRENT_TIME);
    const bool raiseOk = xcbSucceeded(c, raised);
    // Focusing fails with BadMatch while the window is not viewable.
    if (!xcbSucceeded(c, focused))
        return Error {QStringLiteral("the window cannot take the input focus")};
    if (!raiseOk)
        return Error {QStringLiteral("the window could not be raised")};
    return {};
}

std::optional<qint64> X11WindowTree::processId(WindowId window)
{
    xcb_connection_t *c = m_connection.xcb();
    const xcb_atom_t pidAtom = m_connection.atoms().netWmPid;
    const auto pidOf = [&](xcb_window_t id) -> std::optional<qint64> {
        const auto values = m_connection.property32(id, pidAtom, XCB_ATOM_CARDINAL);
        if (values.empty() || values.front() == 0)
            return std::nullopt;
        return values.front();
    };
    // The program sets the property on its top-level window: climb to it from a window inside.
    xcb_window_t current = window.value;
    for (int depth = 0; depth < MaxDepth && current != XCB_NONE; ++depth) {
        if (const auto pid = pidOf(current))
            return pid;
        auto tree = xcbReply(xcb_query_tree_reply, c, xcb_query_tree(c, current));
        if (!tree || current == tree->root)
            break;
        if (tree->parent == tree->root) {
            // A window manager's frame: the program's window lies inside it.
            std::vector<xcb_window_t> level(xcb_query_tree_children(tree.get()),
                xcb_query_tree_children(tree.get()) + xcb_query_tree_children_length(tree.get()));
            for (int inner = 0; inner < 2 && !level.empty(); ++inner) {
                std::vector<xcb_window_t> next;
                for (xcb_window_t child : level) {
                    if (const auto pid = pidOf(child))
                        return pid;
                    auto childTree = xcbReply(xcb_query_tree_reply, c, xcb_query_tree(c, child));
                    if (childTree) {
                        const xcb_window_t *children = xcb_query_tree_children(childTree.get());
                        next.insert(next.end(), children, children + xcb_query_tree_children_length(childTree.get()));
                    }
                }
                level = std::move(next);
            }
            break;
        }
        current = tree->parent;
    }
    return std::nullopt;
}
