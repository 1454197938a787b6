/*
 * Opens or wraps an xcb connection to the X server and gathers, in one pass, what later code needs
 * from it. That is the chosen screen, the atoms of the window-manager hints, which extensions are
 * usable and at what version, and the root window's pixel layout. open creates and owns a
 * connection, while borrow wraps one made elsewhere without owning it; both run initialise before
 * handing the object out. The remaining methods read 32-bit window properties and check whether a
 * live window manager handles activation requests.
 */
#include "platform/x11/X11Connection.h"

#include <xcb/composite.h>
#include <xcb/randr.h>
#include <xcb/shape.h>
#include <xcb/shm.h>
#include <xcb/xfixes.h>
#include <xcb/xinerama.h>
#include <xcb/xtest.h>

#include <cstring>

namespace {

// What xcb_connection_has_error() reports, in words, for the log line of a fallback.
QString connectionProblem(int error, const char *displayName)
{
    // An explicit name wins; otherwise $DISPLAY is shown, the variable xcb_connect reads when
    // given no name.
    const QString display
        = QString::fromLocal8Bit(displayName ? QByteArray(displayName) : qgetenv("DISPLAY"));
    switch (error) {
    case XCB_CONN_CLOSED_PARSE_ERR:
        // A parse error with an empty display means the variable was missing, which gets its own
        // message.
        if (display.isEmpty())
            return QStringLiteral("DISPLAY is not set");
        return QStringLiteral("the display name \"%1\" is not valid").arg(display);
    case XCB_CONN_CLOSED_INVALID_SCREEN:
        return QStringLiteral("display \"%1\" has no such screen").arg(display);
    case XCB_CONN_ERROR:
        return QStringLiteral("nothing listens at display \"%1\", or it refused us").arg(display);
    default:
        // Codes without a case of their own keep their number in the message.
        return QStringLiteral("the connection to display \"%1\" failed (xcb error %2)")
            .arg(display)
            .arg(error);
    }
}

} // namespace

Result<std::unique_ptr<X11Connection>> X11Connection::open(const char *displayName)
{
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(displayName, &screenNumber);
    // xcb never returns null; a failed connection is an error object that must still be freed.
    if (const int error = xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return Error {connectionProblem(error, displayName)};
    }
    // true marks the connection as owned, so the destructor disconnects it.
    std::unique_ptr<X11Connection> result(new X11Connection(connection, screenNumber, true));
    // initialise fails only when the screen number is beyond the server's screens; the connection
    // is then disconnected as result goes out of scope.
    if (!result->initialise())
        return Error {QStringLiteral("the X server does not offer the screen it was asked for")};
    return result;
}

std::unique_ptr<X11Connection> X11Connection::borrow(xcb_connection_t *connection)
{
    if (!connection || xcb_connection_has_error(connection))
        return nullptr;
    int screenNumber = 0;
    char *host = nullptr;
    int display = 0;
    // With a null name, xcb_parse_display reads $DISPLAY, so ":0.1" gives screen 1; when the
    // variable cannot be parsed, screen 0 is used.
    if (xcb_parse_display(nullptr, &host, &display, &screenNumber) == 0)
        screenNumber = 0;
    // xcb_parse_display allocates the host string with malloc for the caller to free; it is not
    // needed here.
    std::free(host);
    // false leaves the connection to whoever created it: the destructor will not disconnect it.
    std::unique_ptr<X11Connection> result(new X11Connection(connection, screenNumber, false));
    if (!result->initialise())
        return nullptr;
    return result;
}

X11Connection::X11Connection(xcb_connection_t *connection, int screenNumber, bool owned)
    : m_connection(connection), m_screenNumber(screenNumber), m_owned(owned)
{
}

X11Connection::~X11Connection()
{
    if (m_owned && m_connection)
        xcb_disconnect(m_connection);
}

bool X11Connection::initialise()
{
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    // Steps past the screens before the requested one; if the server has fewer, rem reaches zero
    // and initialise returns false.
    for (int i = 0; i < m_screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return false;
    m_screen = screens.data;

    // Intern every atom in one go; the replies come back together.
    struct Name {
        const char *text;
        xcb_atom_t *target;
    };
    // Each target is written only when its reply arrives; an atom whose request fails keeps its
    // earlier value.
    const Name names[] = {
        {"WM_STATE", &m_atoms.wmState},
        {"WM_CHANGE_STATE", &m_atoms.wmChangeState},
        {"_NET_SUPPORTED", &m_atoms.netSupported},
        {"_NET_SUPPORTING_WM_CHECK", &m_atoms.netSupportingWmCheck},
        {"_NET_ACTIVE_WINDOW", &m_atoms.netActiveWindow},
        {"_NET_CLIENT_LIST", &m_atoms.netClientList},
        {"_NET_WM_STATE", &m_atoms.netWmState},
        {"_NET_WM_STATE_MAXIMIZED_VERT", &m_atoms.netWmStateMaximizedVert},
        {"_NET_WM_STATE_MAXIMIZED_HORZ", &m_atoms.netWmStateMaximizedHorz},
        {"_NET_WM_STATE_HIDDEN", &m_atoms.netWmStateHidden},
        {"_NET_WM_STATE_SKIP_TASKBAR", &m_atoms.netWmStateSkipTaskbar},
        {"_NET_WM_STATE_SKIP_PAGER", &m_atoms.netWmStateSkipPager},
        {"_NET_FRAME_EXTENTS", &m_atoms.netFrameExtents},
        {"_GTK_FRAME_EXTENTS", &m_atoms.gtkFrameExtents},
        {"_NET_RESTACK_WINDOW", &m_atoms.netRestackWindow},
        {"_NET_WM_PID", &m_atoms.netWmPid},
    };
    // All requests are sent before any reply is awaited, so the atoms and versions cost about one
    // round trip together instead of one each.
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (const Name &name : names)
        cookies.push_back(xcb_intern_atom(m_connection, 0, std::strlen(name.text), name.text));

    // Ask every extension for its version at once as well; XFixes and RandR need the client to
    // state its version before they answer newer requests.
    const bool shmPresent = xcb_get_extension_data(m_connection, &xcb_shm_id)->present;
    const bool xfixesPresent = xcb_get_extension_data(m_connection, &xcb_xfixes_id)->present;
    const bool randrPresent = xcb_get_extension_data(m_connection, &xcb_randr_id)->present;
    const bool xtestPresent = xcb_get_extension_data(m_connection, &xcb_test_id)->present;
    const bool xineramaPresent = xcb_get_extension_data(m_connection, &xcb_xinerama_id)->present;
    // Shape is taken as usable on presence alone; no version is asked of it.
    m_shape = xcb_get_extension_data(m_connection, &xcb_shape_id)->present;
    const bool compositePresent = xcb_get_extension_data(m_connection, &xcb_composite_id)->present;

    // Cookies stay zero for absent extensions, and each is waited on only under the same presence
    // flag that sent it.
    xcb_shm_query_version_cookie_t shmCookie {};
    xcb_xfixes_query_version_cookie_t xfixesCookie {};
    xcb_randr_query_version_cookie_t randrCookie {};
    xcb_test_get_version_cookie_t xtestCookie {};
    xcb_xinerama_is_active_cookie_t xineramaCookie {};
    xcb_composite_query_version_cookie_t compositeCookie {};
    if (shmPresent)
        shmCookie = xcb_shm_query_version(m_connection);
    if (xfixesPresent)
        xfixesCookie = xcb_xfixes_query_version(m_connection, 5, 0);
    if (randrPresent)
        randrCookie = xcb_randr_query_version(m_connection, 1, 5);
    if (xtestPresent)
        xtestCookie = xcb_test_get_version(m_connection, 2, 2);
    if (xineramaPresent)
        xineramaCookie = xcb_xinerama_is_active(m_connection);
    if (compositePresent)
        compositeCookie = xcb_composite_query_version(m_connection, 0, 4);

    for (std::size_t i = 0; i < cookies.size(); ++i) {
        if (auto reply = xcbReply(xcb_intern_atom_reply, m_connection, cookies[i]))
            *names[i].target = reply->atom;
    }
    if (shmPresent)
        m_shm = bool(xcbReply(xcb_shm_query_version_reply, m_connection, shmCookie));
    if (xfixesPresent) {
        auto reply = xcbReply(xcb_xfixes_query_version_reply, m_connection, xfixesCookie);
        // XFixes counts as usable only when the server answers with a major version of at least 1.
        m_xfixes = reply && reply->major_version >= 1;
    }
    if (randrPresent) {
        if (auto reply = xcbReply(xcb_randr_query_version_reply, m_connection, randrCookie))
            m_randrVersion = int(reply->major_version) * 100 + int(reply->minor_version);
    }
    if (xtestPresent)
        m_xtest = bool(xcbReply(xcb_test_get_version_reply, m_connection, xtestCookie));
    if (xineramaPresent) {
        auto reply = xcbReply(xcb_xinerama_is_active_reply, m_connection, xineramaCookie);
        // Xinerama counts only when the server reports it active, not merely present.
        m_xinerama = reply && reply->state;
    }
    if (compositePresent)
        m_composite = bool(xcbReply(xcb_composite_query_version_reply, m_connection, compositeCookie));

    // The root window's pixel layout: the visual's channel masks and the pixmap format of its
    // depth (bits per pixel and scanline padding).
    m_format.depth = m_screen->root_depth;
    m_format.lsbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    // If several pixmap formats share the root depth, the last one listed wins; if none matches,
    // bitsPerPixel and scanlinePad keep their earlier values.
    for (xcb_format_iterator_t it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
        if (it.data->depth == m_screen->root_depth) {
            m_format.bitsPerPixel = it.data->bits_per_pixel;
            m_format.scanlinePad = it.data->scanline_pad;
        }
    }
    for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(m_screen); depth.rem;
         xcb_depth_next(&depth)) {
        for (xcb_visualtype_iterator_t visual = xcb_depth_visuals_iterator(depth.data); visual.rem;
             xcb_visualtype_next(&visual)) {
            // The masks come from the visual whose id is the root visual, searched through every
            // allowed depth.
            if (visual.data->visual_id == m_screen->root_visual) {
                m_format.redMask = visual.data->red_mask;
                m_format.greenMask = visual.data->green_mask;
                m_format.blueMask = visual.data->blue_mask;
            }
        }
    }
    return true;
}

std::vector<std::uint32_t> X11Connection::property32(
    xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    std::vector<std::uint32_t> values;
    // An atom that failed to intern is zero; no request is sent for it.
    if (!property)
        return values;
    auto reply = xcbReply(xcb_get_property_reply, m_connection,
        xcb_get_property(m_connection, 0, window, property, type, 0, 1024));
    // A missing property, or one of another format or type, yields an empty list.
    if (!reply || reply->format != 32 || reply->type != type)
        return values;
    const auto *data = static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
    // The value length is counted in bytes, so four of them make one value.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    values.assign(data, data + count);
    return values;
}

std::optional<QMargins> X11Connection::marginsFrom(const xcb_get_property_reply_t *reply)
{
    // Fewer than 16 bytes, that is four 32-bit values, means no usable margins.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply) < 16)
        return std::nullopt;
    const auto *data = static_cast<const std::uint32_t *>(xcb_get_property_value(reply));
    // Stored as left, right, top, bottom.
    return QMargins(int(data[0]), int(data[2]), int(data[1]), int(data[3]));
}

xcb_window_t X11Connection::windowManagerCheck()
{
    // The window manager names a window of its own on the root and on that window itself; the
    // second entry proves it is still alive (a stale root property outlives a crashed one).
    const auto onRoot = property32(root(), m_atoms.netSupportingWmCheck, XCB_ATOM_WINDOW);
    if (onRoot.empty() || onRoot[0] == XCB_NONE)
        return XCB_NONE;
    const auto onCheck = property32(onRoot[0], m_atoms.netSupportingWmCheck, XCB_ATOM_WINDOW);
    if (onCheck.empty() || onCheck[0] != onRoot[0])
        return XCB_NONE;
    return onRoot[0];
}

bool X11Connection::windowManagerActivates()
{
    if (windowManagerCheck() == XCB_NONE)
        return false;
    // Activation counts as supported only when a live window manager lists _NET_ACTIVE_WINDOW
    // among the hints in _NET_SUPPORTED on the root.
    const auto supported = property32(root(), m_atoms.netSupported, XCB_ATOM_ATOM);
    for (std::uint32_t atom : supported) {
        if (atom == m_atoms.netActiveWindow)
            return true;
    }
    return false;
}

void X11Connection::sync()
{
    // GetInputFocus has a reply, and the server answers requests in order, so once it arrives
    // every earlier request has been processed; the reply itself is not used.
    XcbReply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}
