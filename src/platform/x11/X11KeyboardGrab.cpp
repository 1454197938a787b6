/*
 * Gives the program an X11 keyboard grab on Qt's own xcb connection, plus a mapping from key codes
 * to virtual-key codes. open() gets the connection from Qt's native interface. grab() takes an
 * active grab with owner events and records the outcome in m_grabbed, which release() checks
 * before ungrabbing. baseVirtualKey() reads a key code's first keysym from the server's keyboard
 * mapping and passes it to virtualKeyForKeysym().
 */
#include "platform/x11/X11KeyboardGrab.h"

#include <QGuiApplication>

#include "platform/x11/XcbUtil.h"

namespace {

// Turns the opaque pointer kept in m_connection back into the xcb type, so the class itself stores
// no xcb type.
xcb_connection_t *xcb(void *connection)
{
    return static_cast<xcb_connection_t *>(connection);
}

} // namespace

int virtualKeyForKeysym(quint32 keysym)
{
    constexpr quint32 Print = 0xff61, SysReq = 0xff15, F1 = 0xffbe, F16 = 0xffcd;
    constexpr quint32 BackSpace = 0xff08, Delete = 0xffff;
    constexpr quint32 ShiftL = 0xffe1, ShiftR = 0xffe2, ControlL = 0xffe3, ControlR = 0xffe4;
    constexpr quint32 MetaL = 0xffe7, MetaR = 0xffe8, AltL = 0xffe9, AltR = 0xffea;
    if (keysym == Print || keysym == SysReq)
        return 44;
    if ((keysym >= '0' && keysym <= '9') || (keysym >= 'A' && keysym <= 'Z'))
        return int(keysym);
    // Lowercase letters share their capital's code: 'a' (97) becomes 65, the same as 'A'.
    if (keysym >= 'a' && keysym <= 'z')
        return int(keysym) - 32;
    // F1 to F16 are consecutive keysyms, so F1 maps to 112 and F16, fifteen keysyms later, maps to
    // 127.
    if (keysym >= F1 && keysym <= F16)
        return 112 + int(keysym - F1);
    switch (keysym) {
    case BackSpace:
        return 8;
    case ' ':
        return 32;
    case Delete:
        return 46;
    case ShiftL:
    case ShiftR:
        return 16;
    case ControlL:
    case ControlR:
        return 17;
    case AltL:
    case AltR:
    case MetaL:
    case MetaR:
        return 18;
    default:
        return 0;
    }
}

std::unique_ptr<X11KeyboardGrab> X11KeyboardGrab::open()
{
    // Without an application object, or on a platform other than xcb, there is no connection to
    // use.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return nullptr;
    return std::unique_ptr<X11KeyboardGrab>(new X11KeyboardGrab(x11->connection()));
}

X11KeyboardGrab::X11KeyboardGrab(void *connection) : m_connection(connection) { }

X11KeyboardGrab::~X11KeyboardGrab()
{
    // Qt's connection is gone once the application object is, and the grab with it.
    if (qGuiApp)
        release();
}

bool X11KeyboardGrab::grab(quintptr window)
{
    xcb_connection_t *connection = xcb(m_connection);
    // Returns early without sending a request, and m_grabbed keeps whatever value it had before.
    if (window == 0 || xcb_connection_has_error(connection))
        return false;
    // Owner events: keys still go to whichever of our windows has the focus, as without a grab;
    // only other clients stop seeing them.
    auto reply = xcbReply(xcb_grab_keyboard_reply, connection,
        xcb_grab_keyboard(
            connection, 1, xcb_window_t(window), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    // A missing reply, or any status other than success, counts as not grabbed.
    m_grabbed = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    return m_grabbed;
}

void X11KeyboardGrab::release()
{
    xcb_connection_t *connection = xcb(m_connection);
    if (!m_grabbed || xcb_connection_has_error(connection))
        return;
    // Cleared first, so a repeated call sends nothing.
    m_grabbed = false;
    xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME);
    xcb_flush(connection);
}

int X11KeyboardGrab::baseVirtualKey(quint32 nativeScanCode) const
{
    xcb_connection_t *connection = xcb(m_connection);
    const xcb_setup_t *setup = xcb_get_setup(connection);
    // Key codes outside the server's range return 0 before any mapping request is made.
    if (xcb_connection_has_error(connection) || nativeScanCode < setup->min_keycode
        || nativeScanCode > setup->max_keycode)
        return 0;
    auto reply = xcbReply(xcb_get_keyboard_mapping_reply, connection,
        xcb_get_keyboard_mapping(connection, xcb_keycode_t(nativeScanCode), 1));
    if (!reply || reply->keysyms_per_keycode == 0)
        return 0;
    // The first column is the key's symbol without Shift in the first group.
    return virtualKeyForKeysym(xcb_get_keyboard_mapping_keysyms(reply.get())[0]);
}
