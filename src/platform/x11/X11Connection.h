#pragma once

#include "platform/picture/Result.h"
#include "platform/x11/XcbUtil.h"

#include <QByteArray>
#include <QMargins>
#include <QRect>

#include <memory>
#include <optional>
#include <vector>

// One connection to the X server with what the backend needs to know about it: the screen,
// interned atoms and which extensions answer. It either owns the connection or borrows Qt's,
// which matters for pointer grabs: the server reports grabbed input to the grabbing client
// only, so a grab meant for our own windows must be made on the connection Qt reads.
class X11Connection {
public:
    // Connects to `displayName` (null: $DISPLAY), or says why no server answers there.
    static Result<std::unique_ptr<X11Connection>> open(const char *displayName = nullptr);
    // Uses a connection someone else owns (Qt's); the screen is the default one of $DISPLAY.
    static std::unique_ptr<X11Connection> borrow(xcb_connection_t *connection);
    ~X11Connection();

    X11Connection(const X11Connection &) = delete;
    X11Connection &operator=(const X11Connection &) = delete;

    xcb_connection_t *xcb() const { return m_connection; }
    xcb_screen_t *screen() const { return m_screen; }
    int screenNumber() const { return m_screenNumber; }
    xcb_window_t root() const { return m_screen->root; }
    QRect rootRect() const { return QRect(0, 0, m_screen->width_in_pixels, m_screen->height_in_pixels); }
    bool ownsConnection() const { return m_owned; }

    struct Atoms {
        xcb_atom_t wmState = 0;
        xcb_atom_t wmChangeState = 0;
        xcb_atom_t netSupported = 0;
        xcb_atom_t netSupportingWmCheck = 0;
        xcb_atom_t netActiveWindow = 0;
        xcb_atom_t netClientList = 0;
        xcb_atom_t netWmState = 0;
        xcb_atom_t netWmStateMaximizedVert = 0;
        xcb_atom_t netWmStateMaximizedHorz = 0;
        xcb_atom_t netWmStateHidden = 0;
        xcb_atom_t netWmStateSkipTaskbar = 0;
        xcb_atom_t netWmStateSkipPager = 0;
        xcb_atom_t netFrameExtents = 0;
        xcb_atom_t gtkFrameExtents = 0;
        xcb_atom_t netRestackWindow = 0;
        xcb_atom_t netWmPid = 0;
    };
    const Atoms &atoms() const { return m_atoms; }

    bool hasShm() const { return m_shm; }
    bool hasXFixes() const { return m_xfixes; }
    bool hasShape() const { return m_shape; }
    bool hasComposite() const { return m_composite; }
    bool hasXTest() const { return m_xtest; }
    bool hasXinerama() const { return m_xinerama; }
    // RandR version as major * 100 + minor; 0 without RandR.
    int randrVersion() const { return m_randrVersion; }

    // The pixel layout of the root window's images.
    struct PixelFormat {
        int depth = 0;
        int bitsPerPixel = 0;
        int scanlinePad = 32;
        std::uint32_t redMask = 0, greenMask = 0, blueMask = 0;
        bool lsbFirst = true;
    };
    const PixelFormat &pixelFormat() const { return m_format; }

    // The window manager's EWMH check window when an EWMH window manager runs, else 0.
    xcb_window_t windowManagerCheck();
    // A window manager that handles _NET_ACTIVE_WINDOW runs.
    bool windowManagerActivates();

    // One property value as 32-bit items (CARDINAL, WINDOW, ATOM lists); empty when missing.
    std::vector<std::uint32_t> property32(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);
    // Reads _NET_FRAME_EXTENTS-style margins (left, right, top, bottom) from a property reply.
    static std::optional<QMargins> marginsFrom(const xcb_get_property_reply_t *reply);

    // Round trip: everything sent so far has been handled by the server.
    void sync();

private:
    X11Connection(xcb_connection_t *connection, int screenNumber, bool owned);
    bool initialise();

    xcb_connection_t *m_connection = nullptr;
    xcb_screen_t *m_screen = nullptr;
    int m_screenNumber = 0;
    bool m_owned = false;
    Atoms m_atoms;
    PixelFormat m_format;
    bool m_shm = false;
    bool m_xfixes = false;
    bool m_shape = false;
    bool m_composite = false;
    bool m_xtest = false;
    bool m_xinerama = false;
    int m_randrVersion = 0;
};
