// A small X client for the X11 tests, run as a separate process so that the windows it makes
// belong to another program. It reads one command per line on stdin and answers one line on
// stdout:
//   window X Y W H RRGGBB [override]   a top-level window (USPosition, so it stays where asked)
//   child PARENT X Y W H RRGGBB        a child window
//   ellipse WIN                        gives the window an elliptic bounding shape (XShape)
//   cursor WIN HOTX HOTY               a 16 × 16 all-red cursor with that hot spot
//   iconify WIN                        asks the window manager to minimise it (ICCCM)
//   maximize WIN                       asks the window manager to maximise it (EWMH)
//   gtkextents WIN L R T B             sets _GTK_FRAME_EXTENTS (a client-side shadow margin)
//   unmap WIN | map WIN
//   pick X Y                           the window the server itself finds at the point, mapped
//                                      to the window a user would name (see pick())
//   sync                               waits until the server has handled everything
//   quit
// Window ids are decimal. Errors answer "error".

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

xcb_connection_t *c = nullptr;
xcb_screen_t *screen = nullptr;
xcb_atom_t wmState = 0;

xcb_atom_t atom(const char *name)
{
    xcb_intern_atom_reply_t *reply
        = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : 0;
    std::free(reply);
    return result;
}

std::uint32_t colour(const std::string &hex)
{
    return std::uint32_t(std::strtoul(hex.c_str(), nullptr, 16)) & 0xffffffu;
}

xcb_window_t makeWindow(
    xcb_window_t parent, int x, int y, int w, int h, std::uint32_t pixel, bool overrideRedirect)
{
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t values[] = {pixel, overrideRedirect ? 1u : 0u};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, parent, std::int16_t(x), std::int16_t(y),
        std::uint16_t(w), std::uint16_t(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
        XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    if (parent == screen->root) {
        const char *title = "quorbel test window";
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
            std::uint32_t(std::strlen(title)), title);
        // WM_NORMAL_HINTS: USPosition | USSize, so the window manager keeps the position.
        std::uint32_t hints[18] = {};
        hints[0] = 1 | 2;
        hints[1] = std::uint32_t(x);
        hints[2] = std::uint32_t(y);
        hints[3] = std::uint32_t(w);
        hints[4] = std::uint32_t(h);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
            XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    }
    xcb_map_window(c, window);
    return window;
}

void ellipse(xcb_window_t window)
{
    xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (!geometry)
        return;
    const int w = geometry->width;
    const int h = geometry->height;
    std::free(geometry);
    std::vector<xcb_rectangle_t> rows;
    const double a = w / 2.0;
    const double b = h / 2.0;
    for (int y = 0; y < h; ++y) {
        const double dy = (y + 0.5 - b) / b;
        const double half = a * std::sqrt(std::max(0.0, 1.0 - dy * dy));
        const int left = int(a - half + 0.5);
        const int right = int(a + half + 0.5);
        if (right > left)
            rows.push_back({std::int16_t(left), std::int16_t(y), std::uint16_t(right - left), 1});
    }
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_YX_BANDED, window, 0,
        0, std::uint32_t(rows.size()), rows.data());
}

void cursor(xcb_window_t window, int hotX, int hotY)
{
    const xcb_pixmap_t source = xcb_generate_id(c);
    const xcb_pixmap_t mask = xcb_generate_id(c);
    xcb_create_pixmap(c, 1, source, screen->root, 16, 16);
    xcb_create_pixmap(c, 1, mask, screen->root, 16, 16);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const std::uint32_t one[] = {1};
    xcb_create_gc(c, gc, source, XCB_GC_FOREGROUND, one);
    const xcb_rectangle_t all {0, 0, 16, 16};
    xcb_poly_fill_rectangle(c, source, gc, 1, &all);
    xcb_poly_fill_rectangle(c, mask, gc, 1, &all);
    const xcb_cursor_t cursor = xcb_generate_id(c);
    xcb_create_cursor(
        c, cursor, source, mask, 0xffff, 0, 0, 0, 0, 0xffff, std::uint16_t(hotX), std::uint16_t(hotY));
    const std::uint32_t values[] = {cursor};
    xcb_change_window_attributes(c, window, XCB_CW_CURSOR, values);
    xcb_free_gc(c, gc);
    xcb_free_pixmap(c, source);
    xcb_free_pixmap(c, mask);
}

bool hasWmState(xcb_window_t window)
{
    xcb_get_property_reply_t *reply
        = xcb_get_property_reply(c, xcb_get_property(c, 0, window, wmState, XCB_ATOM_ANY, 0, 2), nullptr);
    const bool result = reply && reply->type != XCB_NONE;
    std::free(reply);
    return result;
}

std::vector<xcb_window_t> children(xcb_window_t window)
{
    std::vector<xcb_window_t> result;
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    if (tree) {
        const xcb_window_t *list = xcb_query_tree_children(tree);
        result.assign(list, list + xcb_query_tree_children_length(tree));
    }
    std::free(tree);
    return result;
}

// The server's own hit test: TranslateCoordinates names the child holding a point, level by
// level. The window a user would name is the deepest window of that chain at or below the
// client window (the one with WM_STATE); a point on a window manager's decorations names the
// client the frame holds.
xcb_window_t pick(int x, int y)
{
    std::vector<xcb_window_t> chain;
    xcb_window_t current = screen->root;
    int cx = x, cy = y;
    for (int depth = 0; depth < 32; ++depth) {
        xcb_translate_coordinates_reply_t *reply = xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, current, current, std::int16_t(cx), std::int16_t(cy)), nullptr);
        if (!reply || reply->child == XCB_NONE) {
            std::free(reply);
            break;
        }
        const xcb_window_t child = reply->child;
        std::free(reply);
        xcb_translate_coordinates_reply_t *inner = xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, screen->root, child, std::int16_t(x), std::int16_t(y)), nullptr);
        if (!inner)
            break;
        cx = inner->dst_x;
        cy = inner->dst_y;
        std::free(inner);
        chain.push_back(child);
        current = child;
    }
    if (chain.empty())
        return XCB_NONE;
    for (xcb_window_t window : chain) {
        if (hasWmState(window))
            return chain.back();
    }
    std::deque<xcb_window_t> queue {chain.front()};
    while (!queue.empty()) {
        const xcb_window_t window = queue.front();
        queue.pop_front();
        if (window != chain.front() && hasWmState(window))
            return window;
        for (xcb_window_t child : children(window))
            queue.push_back(child);
    }
    return chain.back();
}

} // namespace

int main()
{
    int screenNumber = 0;
    c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "cannot connect to the X server\n");
        return 1;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&it);
    screen = it.data;
    wmState = atom("WM_STATE");
    const xcb_atom_t changeState = atom("WM_CHANGE_STATE");

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string command;
        in >> command;
        std::string answer = "ok";
        if (command == "window") {
            int x, y, w, h;
            std::string hex, flag;
            in >> x >> y >> w >> h >> hex >> flag;
            answer = std::to_string(makeWindow(screen->root, x, y, w, h, colour(hex), flag == "override"));
        } else if (command == "child") {
            unsigned long parent;
            int x, y, w, h;
            std::string hex;
            in >> parent >> x >> y >> w >> h >> hex;
            answer = std::to_string(makeWindow(xcb_window_t(parent), x, y, w, h, colour(hex), false));
        } else if (command == "ellipse") {
            unsigned long window;
            in >> window;
            ellipse(xcb_window_t(window));
        } else if (command == "cursor") {
            unsigned long window;
            int hx, hy;
            in >> window >> hx >> hy;
            cursor(xcb_window_t(window), hx, hy);
        } else if (command == "iconify") {
            unsigned long window;
            in >> window;
            xcb_client_message_event_t event {};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = xcb_window_t(window);
            event.type = changeState;
            event.data.data32[0] = 3; // IconicState
            xcb_send_event(c, 0, screen->root,
                XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                reinterpret_cast<const char *>(&event));
        } else if (command == "maximize") {
            unsigned long window;
            in >> window;
            xcb_client_message_event_t event {};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = xcb_window_t(window);
            event.type = atom("_NET_WM_STATE");
            event.data.data32[0] = 1; // add
            event.data.data32[1] = atom("_NET_WM_STATE_MAXIMIZED_VERT");
            event.data.data32[2] = atom("_NET_WM_STATE_MAXIMIZED_HORZ");
            event.data.data32[3] = 2;
            xcb_send_event(c, 0, screen->root,
                XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                reinterpret_cast<const char *>(&event));
        } else if (command == "gtkextents") {
            unsigned long window;
            std::uint32_t extents[4] = {};
            in >> window >> extents[0] >> extents[1] >> extents[2] >> extents[3];
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window), atom("_GTK_FRAME_EXTENTS"),
                XCB_ATOM_CARDINAL, 32, 4, extents);
        } else if (command == "unmap" || command == "map") {
            unsigned long window;
            in >> window;
            if (command == "map")
                xcb_map_window(c, xcb_window_t(window));
            else
                xcb_unmap_window(c, xcb_window_t(window));
        } else if (command == "pick") {
            int x, y;
            in >> x >> y;
            answer = std::to_string(pick(x, y));
        } else if (command == "sync") {
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        } else if (command == "quit") {
            break;
        } else {
            answer = "error";
        }
        xcb_flush(c);
        std::cout << answer << std::endl;
    }
    xcb_disconnect(c);
    return 0;
}
