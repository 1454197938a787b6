#include "platform/x11/X11Input.h"

#include <xcb/xtest.h>

#include <cstdlib>

X11Input::X11Input(X11Connection &connection) : m_connection(connection) { }

X11Input::~X11Input()
{
    releasePointer();
}

std::optional<QPoint> X11Input::pointerPosition()
{
    xcb_connection_t *c = m_connection.xcb();
    auto reply = xcbReply(xcb_query_pointer_reply, c, xcb_query_pointer(c, m_connection.root()));
    if (!reply || !reply->same_screen)
        return std::nullopt;
    return QPoint(reply->root_x, reply->root_y);
}

Status X11Input::warpPointer(QPoint point)
{
    xcb_connection_t *c = m_connection.xcb();
    const auto cookie = xcb_warp_pointer_checked(
        c, XCB_NONE, m_connection.root(), 0, 0, 0, 0, std::int16_t(point.x()), std::int16_t(point.y()));
    if (!xcbSucceeded(c, cookie))
        return Error {QStringLiteral("the X server refused to move the pointer")};
    return {};
}

Status X11Input::fakeInput(std::uint8_t type, std::uint8_t detail, QPoint point)
{
    if (!m_connection.hasXTest())
        return Error {QStringLiteral("the X server offers no XTest extension for synthetic input")};
    xcb_connection_t *c = m_connection.xcb();
    const xcb_window_t root = type == XCB_MOTION_NOTIFY ? m_connection.root() : XCB_NONE;
    const auto cookie = xcb_test_fake_input_checked(
        c, type, detail, XCB_CURRENT_TIME, root, std::int16_t(point.x()), std::int16_t(point.y()), 0);
    if (!xcbSucceeded(c, cookie))
        return Error {QStringLiteral("the X server refused the synthetic input")};
    return {};
}

Status X11Input::movePointer(QPoint point)
{
    // Detail 0: absolute coordinates on the given root.
    return fakeInput(XCB_MOTION_NOTIFY, 0, point);
}

Status X11Input::pressButton(MouseButton button)
{
    return fakeInput(XCB_BUTTON_PRESS, std::uint8_t(button));
}

Status X11Input::releaseButton(MouseButton button)
{
    return fakeInput(XCB_BUTTON_RELEASE, std::uint8_t(button));
}

namespace {

// X reports wheels as buttons: 4 and 5 roll up and down, 6 and 7 left and right.
std::uint8_t wheelButton(int notches, Qt::Orientation orientation)
{
    if (orientation == Qt::Vertical)
        return notches > 0 ? 4 : 5;
    return notches > 0 ? 6 : 7;
}

} // namespace

Status X11Input::wheel(int notches, Qt::Orientation orientation)
{
    const std::uint8_t button = wheelButton(notches, orientation);
    for (int i = 0; i < std::abs(notches); ++i) {
        if (Status pressed = fakeInput(XCB_BUTTON_PRESS, button); !pressed)
            return pressed;
        if (Status released = fakeInput(XCB_BUTTON_RELEASE, button); !released)
            return released;
    }
    return {};
}

Status X11Input::sendWheel(WindowId window, QPoint point, int notches, Qt::Orientation orientation)
{
    xcb_connection_t *c = m_connection.xcb();
    const xcb_window_t root = m_connection.root();
    auto translated = xcbReply(xcb_translate_coordinates_reply, c,
        xcb_translate_coordinates(c, root, xcb_window_t(window.value), std::int16_t(point.x()), std::int16_t(point.y())));
    if (!translated)
        return Error {QStringLiteral("the window is gone")};
    const std::uint8_t button = wheelButton(notches, orientation);
    for (int i = 0; i < std::abs(notches); ++i) {
        for (const bool press : {true, false}) {
            xcb_button_press_event_t event {};
            event.response_type = press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE;
            event.detail = button;
            event.time = XCB_CURRENT_TIME;
            event.root = root;
            event.event = xcb_window_t(window.value);
            event.child = XCB_NONE;
            event.root_x = std::int16_t(point.x());
            event.root_y = std::int16_t(point.y());
            event.event_x = translated->dst_x;
            event.event_y = translated->dst_y;
            // The release reports the button as held, as real input does.
            event.state = press ? 0 : std::uint16_t(XCB_BUTTON_MASK_1 << (button - 1));
            event.same_screen = 1;
            const std::uint32_t mask = press ? XCB_EVENT_MASK_BUTTON_PRESS : XCB_EVENT_MASK_BUTTON_RELEASE;
            const auto cookie = xcb_send_event_checked(
                c, 0, xcb_window_t(window.value), mask, reinterpret_cast<const char *>(&event));
            if (!xcbSucceeded(c, cookie))
                return Error {QStringLiteral("the X server refused to send the wheel event")};
        }
    }
    return {};
}

Status X11Input::confinePointer(const QRect &area, WindowId owner)
{
    if (area.isEmpty() || !owner)
        return Error {QStringLiteral("nothing to confine the pointer to")};
    releasePointer();
    xcb_connection_t *c = m_connection.xcb();
    // confine_to takes a window, so an invisible input-only window of the area's size stands
    // for the rectangle; override-redirect keeps the window manager away from it.
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t values[] = {1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, m_connection.root(), std::int16_t(area.x()),
        std::int16_t(area.y()), std::uint16_t(area.width()), std::uint16_t(area.height()), 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c, window);
    // owner_events: input over our own windows keeps going to them as usual; the grab window is
    // the owner so that input elsewhere is reported to it as well.
    const std::uint16_t mask = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE
        | XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW;
    auto grab = [&] {
        auto reply = xcbReply(xcb_grab_pointer_reply, c,
            xcb_grab_pointer(c, 1, owner.value, mask, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, window,
                XCB_NONE, XCB_CURRENT_TIME));
        return reply ? int(reply->status) : -1;
    };
    int status = grab();
    if (status == XCB_GRAB_STATUS_ALREADY_GRABBED) {
        // A button held on one of our windows grabs the pointer implicitly (through XInput 2,
        // which a core grab cannot take over). Releasing only ever drops our own grab; if
        // another program holds the pointer, the second attempt fails as well.
        xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
        status = grab();
    }
    if (status != XCB_GRAB_STATUS_SUCCESS) {
        xcb_destroy_window(c, window);
        xcb_flush(c);
        return Error {QStringLiteral("the pointer is held by another program")};
    }
    m_confineWindow = window;
    return {};
}

void X11Input::releasePointer()
{
    if (!m_confineWindow)
        return;
    xcb_connection_t *c = m_connection.xcb();
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    xcb_destroy_window(c, m_confineWindow);
    xcb_flush(c);
    m_confineWindow = 0;
}
