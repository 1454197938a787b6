#include "platform/x11/X11ScreenSource.h"

#include <xcb/composite.h>
#include <xcb/randr.h>
#include <xcb/shape.h>
#include <xcb/shm.h>
#include <xcb/xfixes.h>
#include <xcb/xinerama.h>

#include <QByteArray>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Adds a monitor unless an identical one (a mirrored output) is already listed.
void addMonitor(std::vector<QRect> &monitors, const QRect &bounds, const QRect &root)
{
    const QRect clipped = bounds.intersected(root);
    if (clipped.isEmpty())
        return;
    if (std::find(monitors.begin(), monitors.end(), clipped) == monitors.end())
        monitors.push_back(clipped);
}

struct Channel {
    int shift = 0;
    std::uint32_t max = 0;

    explicit Channel(std::uint32_t mask)
        : shift(mask ? std::countr_zero(mask) : 0), max(mask ? mask >> std::countr_zero(mask) : 0)
    {
    }
    int from(std::uint32_t pixel, std::uint32_t mask) const
    {
        if (max == 0)
            return 0;
        const std::uint32_t value = (pixel & mask) >> shift;
        return max == 255 ? int(value) : int((value * 255 + max / 2) / max);
    }
    std::uint32_t to(int value, std::uint32_t mask) const
    {
        if (max == 0)
            return 0;
        return ((std::uint32_t(value) * max + 127) / 255 << shift) & mask;
    }
};

} // namespace

X11ScreenSource::X11ScreenSource(X11Connection &connection)
    : m_connection(connection), m_pool(X11ShmPool::create(connection.xcb()))
{
}

X11ScreenSource::~X11ScreenSource()
{
    m_pool->shutdown();
    if (m_pixelGc)
        xcb_free_gc(m_connection.xcb(), m_pixelGc);
    if (m_copyGc)
        xcb_free_gc(m_connection.xcb(), m_copyGc);
    xcb_flush(m_connection.xcb());
}

// --- Monitors ---------------------------------------------------------------------------------

std::vector<QRect> X11ScreenSource::monitors()
{
    std::vector<QRect> result;
    const MonitorQuery query = m_monitorQuery;
    if (query == MonitorQuery::Automatic || query == MonitorQuery::RandrMonitors)
        result = randrMonitors();
    if (result.empty() && (query == MonitorQuery::Automatic || query == MonitorQuery::RandrCrtcs))
        result = randrCrtcs();
    if (result.empty() && (query == MonitorQuery::Automatic || query == MonitorQuery::Xinerama))
        result = xineramaScreens();
    if (result.empty())
        result.push_back(m_connection.rootRect());
    return result;
}

std::vector<QRect> X11ScreenSource::randrMonitors()
{
    std::vector<QRect> result;
    if (m_connection.randrVersion() < 105)
        return result;
    xcb_connection_t *c = m_connection.xcb();
    auto reply = xcbReply(xcb_randr_get_monitors_reply, c, xcb_randr_get_monitors(c, m_connection.root(), 1));
    if (!reply)
        return result;
    // The primary monitor comes first, as the program counts monitor 0 as the main one.
    std::vector<QRect> others;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
         xcb_randr_monitor_info_next(&it)) {
        const QRect bounds(it.data->x, it.data->y, it.data->width, it.data->height);
        addMonitor(it.data->primary ? result : others, bounds, m_connection.rootRect());
    }
    for (const QRect &other : others)
        addMonitor(result, other, m_connection.rootRect());
    return result;
}

std::vector<QRect> X11ScreenSource::randrCrtcs()
{
    std::vector<QRect> result;
    if (m_connection.randrVersion() < 103)
        return result;
    xcb_connection_t *c = m_connection.xcb();
    const xcb_window_t root = m_connection.root();
    auto primaryCookie = xcb_randr_get_output_primary(c, root);
    auto resources = xcbReply(
        xcb_randr_get_screen_resources_current_reply, c, xcb_randr_get_screen_resources_current(c, root));
    auto primary = xcbReply(xcb_randr_get_output_primary_reply, c, primaryCookie);
    if (!resources)
        return result;
    const xcb_randr_crtc_t *crtcs = xcb_randr_get_screen_resources_current_crtcs(resources.get());
    const int count = xcb_randr_get_screen_resources_current_crtcs_length(resources.get());
    std::vector<xcb_randr_get_crtc_info_cookie_t> cookies;
    for (int i = 0; i < count; ++i)
        cookies.push_back(xcb_randr_get_crtc_info(c, crtcs[i], resources->config_timestamp));
    std::vector<QRect> others;
    for (int i = 0; i < count; ++i) {
        auto info = xcbReply(xcb_randr_get_crtc_info_reply, c, cookies[i]);
        if (!info || info->mode == XCB_NONE || info->num_outputs == 0)
            continue;
        const QRect bounds(info->x, info->y, info->width, info->height);
        const xcb_randr_output_t *outputs = xcb_randr_get_crtc_info_outputs(info.get());
        const bool isPrimary = primary
            && std::find(outputs, outputs + info->num_outputs, primary->output)
                != outputs + info->num_outputs;
        addMonitor(isPrimary ? result : others, bounds, m_connection.rootRect());
    }
    for (const QRect &other : others)
        addMonitor(result, other, m_connection.rootRect());
    return result;
}

std::vector<QRect> X11ScreenSource::xineramaScreens()
{
    std::vector<QRect> result;
    if (!m_connection.hasXinerama())
        return result;
    xcb_connection_t *c = m_connection.xcb();
    auto reply = xcbReply(xcb_xinerama_query_screens_reply, c, xcb_xinerama_query_screens(c));
    if (!reply)
        return result;
    for (auto it = xcb_xinerama_query_screens_screen_info_iterator(reply.get()); it.rem;
         xcb_xinerama_screen_info_next(&it)) {
        addMonitor(result, QRect(it.data->x_org, it.data->y_org, it.data->width, it.data->height),
            m_connection.rootRect());
    }
    return result;
}

// --- Grabbing ---------------------------------------------------------------------------------

void X11ScreenSource::setSharedMemoryAllowed(bool allowed)
{
    m_shmAllowed = allowed;
}

int X11ScreenSource::strideFor(int width) const
{
    const auto &format = m_connection.pixelFormat();
    const int pad = std::max(8, format.scanlinePad);
    const std::int64_t bits = std::int64_t(width) * format.bitsPerPixel;
    return int((bits + pad - 1) / pad * pad / 8);
}

bool X11ScreenSource::nativeLayout() const
{
    const auto &format = m_connection.pixelFormat();
    return format.bitsPerPixel == 32 && format.lsbFirst == (Q_BYTE_ORDER == Q_LITTLE_ENDIAN)
        && format.redMask == 0xff0000u && format.greenMask == 0xff00u && format.blueMask == 0xffu;
}

Status X11ScreenSource::grab(const QRect &area, Picture &picture)
{
    if (area.isEmpty())
        return Error {QStringLiteral("empty grab area")};
    const auto &format = m_connection.pixelFormat();
    if (format.bitsPerPixel != 16 && format.bitsPerPixel != 24 && format.bitsPerPixel != 32)
        return Error {QStringLiteral("the screen's pixel format is not supported")};
    if (!Picture::sizeAllowed(area.width(), area.height()))
        return Error {QStringLiteral("grab area too large")};
    const QRect source = area.intersected(m_connection.rootRect());
    if (source == area && usesSharedMemory() && nativeLayout() && grabDirect(area, picture))
        return {};

    if (picture.size() != area.size() || picture.hasAlpha()) {
        picture = Picture(area.width(), area.height());
        if (picture.isEmpty())
            return Error {QStringLiteral("grab area too large")};
    }
    if (source != area)
        picture.mutableImage().fill(0xffffffffu);
    if (source.isEmpty())
        return {};
    const QPoint offset = source.topLeft() - area.topLeft();
    if (usesSharedMemory() && grabShm(source, picture, offset))
        return {};
    if (grabPlain(source, picture, offset))
        return {};
    return Error {QStringLiteral("the X server refused to copy the screen")};
}

void X11ScreenSource::prepareGrab(const QRect &area)
{
    if (area.isEmpty() || !Picture::sizeAllowed(area.width(), area.height()))
        return;
    rewriteScreen(area.intersected(m_connection.rootRect()));
    if (!usesSharedMemory() || !nativeLayout() || area.intersected(m_connection.rootRect()) != area)
        return;
    const int stride = area.width() * 4;
    const std::size_t bytes = std::size_t(stride) * std::size_t(area.height());
    X11ShmPool::Segment *segment = m_pool->acquire(bytes);
    if (!segment)
        return;
    if (segment->warm) {
        m_pool->release(segment);
        return;
    }
    // A fresh segment costs a page fault per 4 KiB on each side: here when we first touch it,
    // and in the server when it first writes to it. One grab now takes both while the panel is
    // still on its way out; the segment stays in the pool for the real grab.
    std::memset(segment->data, 0, segment->size);
    segment->warm = fetchShm(area, *segment, stride, [](int, int) {});
    m_pool->release(segment);
}

void X11ScreenSource::rewriteScreen(const QRect &area)
{
    if (area.isEmpty())
        return;
    // A server that keeps the screen in its own private memory and has started a program since
    // it last drew there (Xvfb runs xkbcomp) shares those pages copy-on-write: the first frame
    // drawn over the whole screen then takes a fault on every page, tens of milliseconds at
    // 1920 x 1080. Copying the screen onto itself in one request takes them now and changes no
    // pixel, as nothing can draw in between.
    xcb_connection_t *c = m_connection.xcb();
    if (!m_copyGc) {
        m_copyGc = xcb_generate_id(c);
        const std::uint32_t values[] = {XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS, 0};
        xcb_create_gc(
            c, m_copyGc, m_connection.root(), XCB_GC_SUBWINDOW_MODE | XCB_GC_GRAPHICS_EXPOSURES, values);
    }
    const auto x = std::int16_t(area.x()), y = std::int16_t(area.y());
    xcb_copy_area(c, m_connection.root(), m_connection.root(), m_copyGc, x, y, x, y,
        std::uint16_t(area.width()), std::uint16_t(area.height()));
}

void X11ScreenSource::drawUnseen(WindowId window, const std::function<void()> &draw)
{
    xcb_connection_t *c = m_connection.xcb();
    const xcb_window_t id = window.value;
    // The server maps a client's shared-memory image page by page the first time it reads it,
    // which for a screen-sized window costs tens of milliseconds on the first frame. A window
    // redirected off the screen still has its drawing copied (into a pixmap of its own that
    // goes when it unmaps), so the copy happens now and nothing shows. A compositing manager
    // already redirects every window and refuses us; then the window is only drawn, unmapped.
    const bool offScreen = m_connection.hasComposite() && m_connection.hasShape()
        && xcbSucceeded(c, xcb_composite_redirect_window_checked(c, id, XCB_COMPOSITE_REDIRECT_MANUAL));
    if (!offScreen) {
        draw();
        return;
    }
    // An empty input shape lets every click and pointer crossing through to what lies beneath.
    xcb_shape_rectangles(
        c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, id, 0, 0, 0, nullptr);
    xcb_map_window(c, id);
    draw();
    xcb_unmap_window(c, id);
    xcb_composite_unredirect_window(c, id, XCB_COMPOSITE_REDIRECT_MANUAL);
    xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, id, 0, 0, XCB_PIXMAP_NONE);
    m_connection.sync();
}

bool X11ScreenSource::fetchShm(const QRect &source, const X11ShmPool::Segment &segment, int stride,
    const std::function<void(int top, int rows)> &band)
{
    xcb_connection_t *c = m_connection.xcb();
    // Bands of about 2 MiB: few enough that the replies cost little, small enough that the
    // server fills the next while we work on one, and still in the cache when we read it.
    const int bandRows = std::max(1, (2 << 20) / std::max(1, stride));
    std::vector<xcb_shm_get_image_cookie_t> cookies;
    for (int top = 0; top < source.height(); top += bandRows) {
        const int rows = std::min(bandRows, source.height() - top);
        cookies.push_back(xcb_shm_get_image(c, m_connection.root(), std::int16_t(source.x()),
            std::int16_t(source.y() + top), std::uint16_t(source.width()), std::uint16_t(rows), ~0u,
            XCB_IMAGE_FORMAT_Z_PIXMAP, segment.xid, std::uint32_t(std::size_t(top) * stride)));
    }
    xcb_flush(c);
    bool ok = true;
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        if (!ok) {
            xcb_discard_reply(c, cookies[i].sequence);
            continue;
        }
        const int top = int(i) * bandRows;
        auto reply = xcbReply(xcb_shm_get_image_reply, c, cookies[i]);
        if (!reply || reply->depth != m_connection.pixelFormat().depth) {
            ok = false;
            continue;
        }
        band(top, std::min(bandRows, source.height() - top));
    }
    return ok;
}

bool X11ScreenSource::grabDirect(const QRect &area, Picture &picture)
{
    const int stride = area.width() * 4;
    const std::size_t bytes = std::size_t(stride) * std::size_t(area.height());
    // A picture that already lives alone in one of our segments is grabbed into again. bits()
    // detaches a shared picture, so the segment is only reused when no copy still shows it.
    X11ShmPool::Segment *target = nullptr;
    bool reused = false;
    if (picture.size() == area.size() && !picture.hasAlpha() && picture.image().bytesPerLine() == stride
        && m_pool->lentSegmentAt(picture.image().constBits())) {
        target = m_pool->lentSegmentAt(picture.mutableImage().bits());
        reused = target != nullptr;
    }
    if (!target)
        target = m_pool->acquire(bytes);
    if (!target)
        return false;
    const bool ok = fetchShm(area, *target, stride, [&](int top, int rows) {
        // The top byte is unused on the screen and must read 0xff in an RGB32 picture.
        auto *pixels = reinterpret_cast<std::uint32_t *>(target->data + std::size_t(top) * stride);
        const std::size_t count = std::size_t(rows) * area.width();
        for (std::size_t i = 0; i < count; ++i)
            pixels[i] |= 0xff000000u;
    });
    if (!ok) {
        if (!reused)
            m_pool->release(target);
        return false;
    }
    target->warm = true;
    if (!reused)
        picture = Picture(m_pool->wrap(target, area.width(), area.height(), stride));
    return true;
}

bool X11ScreenSource::grabShm(const QRect &source, Picture &picture, QPoint offset)
{
    const int stride = strideFor(source.width());
    X11ShmPool::Segment *segment = m_pool->acquire(std::size_t(stride) * std::size_t(source.height()));
    if (!segment)
        return false;
    const bool ok = fetchShm(source, *segment, stride, [&](int top, int rows) {
        convertRows(segment->data + std::size_t(top) * stride, stride, source.width(), rows, picture,
            offset + QPoint(0, top));
    });
    segment->warm = segment->warm || ok;
    m_pool->release(segment);
    return ok;
}

bool X11ScreenSource::grabPlain(const QRect &source, Picture &picture, QPoint offset)
{
    xcb_connection_t *c = m_connection.xcb();
    const int stride = strideFor(source.width());
    // Bands of about 16 MiB keep each reply (which xcb holds in memory) bounded.
    const int bandRows = std::max(1, (16 << 20) / std::max(1, stride));
    for (int top = 0; top < source.height(); top += bandRows) {
        const int rows = std::min(bandRows, source.height() - top);
        auto reply = xcbReply(xcb_get_image_reply, c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_connection.root(), std::int16_t(source.x()),
                std::int16_t(source.y() + top), std::uint16_t(source.width()), std::uint16_t(rows), ~0u));
        if (!reply || xcb_get_image_data_length(reply.get()) < stride * rows)
            return false;
        convertRows(
            xcb_get_image_data(reply.get()), stride, source.width(), rows, picture, offset + QPoint(0, top));
    }
    return true;
}

void X11ScreenSource::convertRows(
    const std::uint8_t *data, int stride, int width, int height, Picture &picture, QPoint offset) const
{
    const auto &format = m_connection.pixelFormat();
    QImage &image = picture.mutableImage();
    std::uint8_t *bits = image.bits();
    const qsizetype targetStride = image.bytesPerLine();
    const bool nativeOrder = format.lsbFirst == (Q_BYTE_ORDER == Q_LITTLE_ENDIAN);

    if (format.bitsPerPixel == 32 && nativeOrder && format.redMask == 0xff0000u && format.greenMask == 0xff00u
        && format.blueMask == 0xffu) {
        // The usual layout: the same bytes as RGB32 except the unused top byte, which RGB32
        // wants at 0xff.
        for (int y = 0; y < height; ++y) {
            const auto *from = reinterpret_cast<const std::uint32_t *>(data + std::size_t(y) * stride);
            auto *to = reinterpret_cast<std::uint32_t *>(bits + (y + offset.y()) * targetStride) + offset.x();
            for (int x = 0; x < width; ++x)
                to[x] = from[x] | 0xff000000u;
        }
        return;
    }

    const Channel red(format.redMask), green(format.greenMask), blue(format.blueMask);
    const int bytesPerPixel = format.bitsPerPixel / 8;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t *from = data + std::size_t(y) * stride;
        auto *to = reinterpret_cast<QRgb *>(bits + (y + offset.y()) * targetStride) + offset.x();
        for (int x = 0; x < width; ++x, from += bytesPerPixel) {
            std::uint32_t value = 0;
            for (int b = 0; b < bytesPerPixel; ++b) {
                const int shift = format.lsbFirst ? 8 * b : 8 * (bytesPerPixel - 1 - b);
                value |= std::uint32_t(from[b]) << shift;
            }
            to[x] = qRgb(red.from(value, format.redMask), green.from(value, format.greenMask),
                blue.from(value, format.blueMask));
        }
    }
}

// --- Cursor and single pixels ------------------------------------------------------------------

std::optional<CursorImage> X11ScreenSource::cursor()
{
    if (!m_connection.hasXFixes())
        return std::nullopt;
    xcb_connection_t *c = m_connection.xcb();
    auto reply = xcbReply(xcb_xfixes_get_cursor_image_reply, c, xcb_xfixes_get_cursor_image(c));
    if (!reply || reply->width == 0 || reply->height == 0)
        return std::nullopt;
    if (xcb_xfixes_get_cursor_image_cursor_image_length(reply.get()) < int(reply->width) * int(reply->height))
        return std::nullopt;
    CursorImage cursor;
    // XFixes gives premultiplied ARGB in host order, exactly QImage's premultiplied format.
    cursor.image = QImage(reply->width, reply->height, QImage::Format_ARGB32_Premultiplied);
    const std::uint32_t *pixels = xcb_xfixes_get_cursor_image_cursor_image(reply.get());
    for (int y = 0; y < reply->height; ++y)
        std::memcpy(cursor.image.scanLine(y), pixels + y * reply->width, std::size_t(reply->width) * 4);
    cursor.hotSpot = QPoint(reply->xhot, reply->yhot);
    cursor.position = QPoint(reply->x, reply->y);
    return cursor;
}

std::optional<QRgb> X11ScreenSource::pixel(QPoint point)
{
    if (!m_connection.rootRect().contains(point))
        return std::nullopt;
    Picture one(1, 1);
    if (!grabPlain(QRect(point, QSize(1, 1)), one, QPoint()))
        return std::nullopt;
    return one.constRow(0)[0];
}

std::uint32_t X11ScreenSource::pixelValue(QRgb color) const
{
    const auto &format = m_connection.pixelFormat();
    return Channel(format.redMask).to(qRed(color), format.redMask)
        | Channel(format.greenMask).to(qGreen(color), format.greenMask)
        | Channel(format.blueMask).to(qBlue(color), format.blueMask);
}

Status X11ScreenSource::setPixel(QPoint point, QRgb color)
{
    if (!m_connection.rootRect().contains(point))
        return Error {QStringLiteral("pixel outside the screen")};
    xcb_connection_t *c = m_connection.xcb();
    if (!m_pixelGc) {
        // Drawing on the root with IncludeInferiors paints over whatever window shows there.
        m_pixelGc = xcb_generate_id(c);
        const std::uint32_t values[] = {XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS};
        xcb_create_gc(c, m_pixelGc, m_connection.root(), XCB_GC_SUBWINDOW_MODE, values);
    }
    const std::uint32_t foreground[] = {pixelValue(color)};
    xcb_change_gc(c, m_pixelGc, XCB_GC_FOREGROUND, foreground);
    const xcb_point_t where {std::int16_t(point.x()), std::int16_t(point.y())};
    if (!xcbSucceeded(
            c, xcb_poly_point_checked(c, XCB_COORD_MODE_ORIGIN, m_connection.root(), m_pixelGc, 1, &where)))
        return Error {QStringLiteral("the X server refused to paint the pixel")};
    return {};
}

bool X11ScreenSource::paintedPixelsShow()
{
    // A compositing manager owns _NET_WM_CM_S<screen> while it runs.
    xcb_connection_t *c = m_connection.xcb();
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(m_connection.screenNumber());
    auto atom = xcbReply(xcb_intern_atom_reply, c, xcb_intern_atom(c, 1, std::uint16_t(name.size()), name.constData()));
    if (!atom || atom->atom == XCB_NONE)
        return true;
    auto owner = xcbReply(xcb_get_selection_owner_reply, c, xcb_get_selection_owner(c, atom->atom));
    return owner && owner->owner == XCB_NONE;
}
