/*
 * Runs the shared desktop contract tests against a real X server. X11Scene builds each scene
 * through an xcb connection of its own, which stands in for another program, while the windows
 * counted as the program's own are Qt widgets. The backend under test comes from
 * X11Desktop::open(). The scene records the top-level windows and xrandr monitors it makes so that
 * its destructor can remove them. Calls that change the scene only flush; settle() does a round
 * trip and then waits for the backend to see the given windows.
 */
#include "X11TestSupport.h"

#include "platform/desktop/DesktopContract.h"

#include <QProcess>
#include <QWidget>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace {

// Releases xcb replies with free, since xcb allocates them with malloc.
template <typename Reply> using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply> Owned<Reply> owned(Reply *reply)
{
    return Owned<Reply>(reply, &std::free);
}

// The scene on a real X server: the windows of "another program" come from a connection of
// the scene's own, which paints them through background pixmaps, so the server redraws them
// by itself whenever they are uncovered. Our own windows are Qt widgets, as the program's are.
class X11Scene final : public DesktopScene {
public:
    // When the connection fails, m_screen stays null and ready() reports false.
    X11Scene() : m_desktop(X11Desktop::open())
    {
        int screenNumber = 0;
        m_c = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(m_c))
            return;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_c));
        for (int i = 0; i < screenNumber; ++i)
            xcb_screen_next(&screens);
        m_screen = screens.data;
        // Interned once here and used by minimize().
        m_wmState = atom("WM_CHANGE_STATE");
    }

    ~X11Scene() override
    {
        m_ownWindows.clear();
        // Each monitor made by setMonitors() is removed again with xrandr.
        if (!m_monitorNames.empty()) {
            for (const QString &name : m_monitorNames)
                xrandr({QStringLiteral("--delmonitor"), name});
        }
        // Destroyed and waited for, so that the next test starts on an empty screen.
        for (xcb_window_t window : m_windows)
            xcb_destroy_window(m_c, window);
        roundTrip();
        xcb_disconnect(m_c);
    }

    // Depth 24 is required because showPicture() writes 32-bit pixels into depth-24 pixmaps.
    bool ready() const { return m_desktop && m_screen && m_screen->root_depth == 24; }

    DesktopBackend &backend() override { return *m_desktop; }
    QRect screenRect() override { return QRect(0, 0, m_screen->width_in_pixels, m_screen->height_in_pixels); }

    WindowId showPicture(const QRect &bounds, const Picture &picture) override
    {
        // Depth 24 keeps its pixels in 32 bits, in the byte order of RGB32 on this machine.
        const xcb_pixmap_t pixmap = xcb_generate_id(m_c);
        xcb_create_pixmap(
            m_c, 24, pixmap, m_screen->root, std::uint16_t(bounds.width()), std::uint16_t(bounds.height()));
        const xcb_gcontext_t gc = xcb_generate_id(m_c);
        xcb_create_gc(m_c, gc, pixmap, 0, nullptr);
        // Splits the upload into strips of at most 60000 pixels: a picture 400 pixels wide goes
        // 150 rows at a time, 240000 bytes per request. A width above 60000 still sends one row
        // per request.
        const int rowsPerRequest = std::max(1, 60000 / bounds.width());
        for (int top = 0; top < bounds.height(); top += rowsPerRequest) {
            const int rows = std::min(rowsPerRequest, bounds.height() - top);
            std::vector<std::uint32_t> data;
            for (int y = top; y < top + rows; ++y)
                data.insert(data.end(), picture.constRow(y), picture.constRow(y) + bounds.width());
            xcb_put_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, std::uint16_t(bounds.width()),
                std::uint16_t(rows), 0, std::int16_t(top), 0, 24, std::uint32_t(data.size() * 4),
                reinterpret_cast<const std::uint8_t *>(data.data()));
        }
        xcb_free_gc(m_c, gc);
        // The values follow the mask's bit order, background pixmap first and then
        // override-redirect on, so no window manager reframes or moves the picture.
        const std::uint32_t values[] = {pixmap, 1};
        const xcb_window_t window
            = create(m_screen->root, bounds, XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT, values);
        // The window keeps its background after the pixmap id is freed, and the server releases
        // the pixmap together with the window.
        xcb_free_pixmap(m_c, pixmap);
        xcb_map_window(m_c, window);
        xcb_flush(m_c);
        return WindowId(window);
    }

    WindowId addWindow(const QRect &bounds, QRgb color, bool managed) override
    {
        // The low 24 bits of the QRgb serve as the pixel value on the 24-bit root visual.
        // Unmanaged windows set override-redirect, so only managed ones reach the window manager.
        const std::uint32_t values[] = {color & 0xffffffu, managed ? 0u : 1u};
        const xcb_window_t window
            = create(m_screen->root, bounds, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        if (managed) {
            const char *title = "quorbel contract window";
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                std::uint32_t(std::strlen(title)), title);
            // WM_NORMAL_HINTS with USPosition and USSize: the window manager keeps the place.
            std::uint32_t hints[18] = {1 | 2, std::uint32_t(bounds.x()), std::uint32_t(bounds.y()),
                std::uint32_t(bounds.width()), std::uint32_t(bounds.height())};
            // Only the position and size flags are set, so the 13 zeroed words that follow are
            // ignored.
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
        }
        xcb_map_window(m_c, window);
        xcb_flush(m_c);
        return WindowId(window);
    }

    WindowId addChild(WindowId parent, const QRect &bounds, QRgb color) override
    {
        const std::uint32_t values[] = {color & 0xffffffu};
        // Children are not added to m_windows; they go away with their parent.
        const xcb_window_t window = create(parent.value, bounds, XCB_CW_BACK_PIXEL, values);
        xcb_map_window(m_c, window);
        xcb_flush(m_c);
        return WindowId(window);
    }

    void setShape(WindowId window, const QRegion &shape) override
    {
        std::vector<xcb_rectangle_t> rects;
        // QRegion yields its disjoint rectangles, which together replace the bounding shape; an
        // empty region leaves nothing of the window visible.
        for (const QRect &rect : shape) {
            rects.push_back({std::int16_t(rect.x()), std::int16_t(rect.y()), std::uint16_t(rect.width()),
                std::uint16_t(rect.height())});
        }
        xcb_shape_rectangles(m_c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED,
            window.value, 0, 0, std::uint32_t(rects.size()), rects.data());
        xcb_flush(m_c);
    }

    void setCursor(WindowId window, const QImage &image, QPoint hotSpot) override
    {
        // A core cursor: red where the source bit is set, blue where only the mask bit is.
        const xcb_pixmap_t source = bitmap(image, [](QRgb pixel) { return pixel == qRgb(255, 0, 0); });
        const xcb_pixmap_t mask = bitmap(image, [](QRgb pixel) { return qAlpha(pixel) != 0; });
        const xcb_cursor_t cursor = xcb_generate_id(m_c);
        xcb_create_cursor(m_c, cursor, source, mask, 0xffff, 0, 0, 0, 0, 0xffff, std::uint16_t(hotSpot.x()),
            std::uint16_t(hotSpot.y()));
        const std::uint32_t values[] = {cursor};
        xcb_change_window_attributes(m_c, window.value, XCB_CW_CURSOR, values);
        // The window holds its own reference to the cursor, so the cursor and both bitmaps can be
        // freed right away.
        xcb_free_cursor(m_c, cursor);
        xcb_free_pixmap(m_c, source);
        xcb_free_pixmap(m_c, mask);
        xcb_flush(m_c);
    }

    void destroy(WindowId window) override
    {
        xcb_destroy_window(m_c, window.value);
        // Removed from m_windows so the destructor does not destroy it a second time.
        std::erase(m_windows, window.value);
        // Waits until the window is gone before the test continues.
        roundTrip();
    }

    void minimize(WindowId window) override
    {
        // ICCCM 4.1.4: a client asks for the iconic state with WM_CHANGE_STATE.
        xcb_client_message_event_t event {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window.value;
        event.type = m_wmState;
        event.data.data32[0] = 3; // IconicState
        // Sent to the root with substructure redirect, where the window manager listens, not to
        // the window itself.
        xcb_send_event(m_c, 0, m_screen->root,
            XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
            reinterpret_cast<const char *>(&event));
        xcb_flush(m_c);
    }

    WindowId addOwnWindow(const QRect &bounds) override
    {
        auto widget = std::make_unique<QWidget>();
        // Bypassing the window manager keeps the widget exactly at bounds, like the scene's
        // unmanaged windows.
        widget->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        widget->setGeometry(bounds);
        widget->show();
        // Once the widget is exposed, its X window exists and is mapped, so its id is ready for
        // the backend.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
        const WindowId id = WindowId::fromWId(widget->winId());
        m_ownWindows.push_back(std::move(widget));
        return id;
    }

    bool setMonitors(const std::vector<QRect> &monitors) override
    {
        // Only one or two monitors are supported; any other count is refused without changing
        // anything.
        if (monitors.empty() || monitors.size() > 2)
            return false;
        // The server lists monitors in the order they were made; the primary one is made last
        // so that listing it first is the backend's doing. The one covering the screen's only
        // output carries it, which retires the automatic monitor of the whole screen.
        for (std::size_t i = monitors.size(); i-- > 0;) {
            const QRect &bounds = monitors[i];
            const QString name = QStringLiteral("contract%1").arg(i);
            // The xrandr form is width/mm-width x height/mm-height + x + y, with the physical size
            // set to a quarter of the pixels: 1280x720 at 0,0 becomes 1280/320x720/180+0+0.
            const QString geometry = QStringLiteral("%1/%2x%3/%4+%5+%6")
                                         .arg(bounds.width())
                                         .arg(bounds.width() / 4)
                                         .arg(bounds.height())
                                         .arg(bounds.height() / 4)
                                         .arg(bounds.x())
                                         .arg(bounds.y());
            // A leading '*' makes the monitor primary; 'screen' ties the first monitor to the
            // screen's output, while 'none' gives the second no output.
            if (xrandr({QStringLiteral("--setmonitor"), i == 0 ? QLatin1Char('*') + name : name, geometry,
                    i == 0 ? QStringLiteral("screen") : QStringLiteral("none")})
                != 0)
                return false;
            // Only monitors that xrandr accepted are recorded, so after a failure the destructor
            // still removes the ones made before it.
            m_monitorNames.push_back(name);
        }
        return true;
    }

    void settle(const std::vector<WindowId> &windows) override
    {
        // The round trip makes sure the server has processed every request of the scene before the
        // backend is asked.
        roundTrip();
        X11TestSupport::waitForWindows(*m_desktop, windows);
    }

private:
    xcb_window_t create(
        xcb_window_t parent, const QRect &bounds, std::uint32_t mask, const std::uint32_t *values)
    {
        // Depth and visual are taken from the root, which matches the 24-bit pixel values written
        // elsewhere.
        const xcb_window_t window = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, window, parent, std::int16_t(bounds.x()),
            std::int16_t(bounds.y()), std::uint16_t(bounds.width()), std::uint16_t(bounds.height()), 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual, mask, values);
        if (parent == m_screen->root)
            m_windows.push_back(window);
        return window;
    }

    template <typename Bit> xcb_pixmap_t bitmap(const QImage &image, Bit bit)
    {
        const xcb_pixmap_t pixmap = xcb_generate_id(m_c);
        xcb_create_pixmap(
            m_c, 1, pixmap, m_screen->root, std::uint16_t(image.width()), std::uint16_t(image.height()));
        const xcb_gcontext_t gc = xcb_generate_id(m_c);
        const std::uint32_t zero[] = {0};
        // The GC starts with foreground 0 to clear the whole bitmap, then switches to 1 for the
        // chosen pixels.
        xcb_create_gc(m_c, gc, pixmap, XCB_GC_FOREGROUND, zero);
        const xcb_rectangle_t all {0, 0, std::uint16_t(image.width()), std::uint16_t(image.height())};
        xcb_poly_fill_rectangle(m_c, pixmap, gc, 1, &all);
        std::vector<xcb_point_t> set;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Pixels are read with QImage::pixel, so the predicate sees ARGB values.
                if (bit(image.pixel(x, y)))
                    set.push_back({std::int16_t(x), std::int16_t(y)});
            }
        }
        const std::uint32_t one[] = {1};
        xcb_change_gc(m_c, gc, XCB_GC_FOREGROUND, one);
        xcb_poly_point(m_c, XCB_COORD_MODE_ORIGIN, pixmap, gc, std::uint32_t(set.size()), set.data());
        xcb_free_gc(m_c, gc);
        return pixmap;
    }

    xcb_atom_t atom(const char *name)
    {
        auto reply
            = owned(xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, std::strlen(name), name), nullptr));
        // With only_if_exists set to 0 the atom is created when it is missing, so XCB_NONE comes
        // back only when the request fails.
        return reply ? reply->atom : XCB_NONE;
    }

    void roundTrip() { std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }

    static int xrandr(const QStringList &arguments)
    {
        // Returns xrandr's exit code, or a negative value when xrandr cannot start or crashes.
        return QProcess::execute(QStringLiteral("xrandr"), arguments);
    }

    std::unique_ptr<X11Desktop> m_desktop;
    xcb_connection_t *m_c = nullptr;
    xcb_screen_t *m_screen = nullptr;
    xcb_atom_t m_wmState = XCB_NONE;
    // Top-level windows made through m_c, which the destructor destroys.
    std::vector<xcb_window_t> m_windows;
    // Widgets standing in for the program's own windows, owned here so that they live as long as
    // the scene.
    std::vector<std::unique_ptr<QWidget>> m_ownWindows;
    std::vector<QString> m_monitorNames;
};

std::unique_ptr<DesktopScene> makeX11Scene()
{
    auto scene = std::make_unique<X11Scene>();
    // A scene that cannot run yields null instead.
    if (!scene->ready())
        return nullptr;
    return scene;
}

// Runs every DesktopContract test with scenes from makeX11Scene, with names taken from
// desktopSceneName.
INSTANTIATE_TEST_SUITE_P(
    X11, DesktopContract, ::testing::Values(DesktopSceneFactory {"x11", makeX11Scene}), desktopSceneName);

} // namespace
