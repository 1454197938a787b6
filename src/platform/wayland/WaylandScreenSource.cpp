/*
 * Captures a wlroots compositor's screen through the screen-copy protocol. grab refreshes the
 * outputs and calls captureOutput for each one that meets the requested area. captureOutput asks
 * for a frame, learns its buffer layout from the events recorded in a Frame, and allocates a
 * matching ShmBuffer. It then waits for the copy with dispatchUntil, converts the result with
 * toImage and turns it upright with upright. grab scales each capture down to the output's logical
 * size and copies it into the picture at the area's offset. monitors and pixel use the same
 * connection, and setPixel always fails.
 */
#include "platform/wayland/WaylandScreenSource.h"

#include "platform/wayland/WaylandConnection.h"

#include "platform/wayland/protocols/wlr-screencopy-unstable-v1-client.h"

#include <wayland-client.h>

#include <QElapsedTimer>
#include <QTransform>

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace {

// DRM four-character codes of the byte orders with red first in memory.
constexpr std::uint32_t FormatXbgr8888 = 0x34324258;
constexpr std::uint32_t FormatAbgr8888 = 0x34324241;
// A compositor that stops answering must not hang a capture.
constexpr int FrameTimeoutMs = 5000;

// Filled in by the listener callbacks while dispatchUntil runs; described, ready and failed are
// the conditions captureOutput waits on.
struct Frame {
    std::uint32_t format = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t stride = 0;
    std::uint32_t flags = 0;
    bool described = false;
    bool ready = false;
    bool failed = false;
};

void frameBuffer(void *data, zwlr_screencopy_frame_v1 *, std::uint32_t format, std::uint32_t width,
    std::uint32_t height, std::uint32_t stride)
{
    // Records the layout the compositor wants the shared-memory buffer to have; ShmBuffer::create
    // allocates exactly this.
    auto *frame = static_cast<Frame *>(data);
    frame->format = format;
    frame->width = width;
    frame->height = height;
    frame->stride = stride;
    frame->described = true;
}

void frameFlags(void *data, zwlr_screencopy_frame_v1 *, std::uint32_t flags)
{
    static_cast<Frame *>(data)->flags = flags;
}

void frameReady(void *data, zwlr_screencopy_frame_v1 *, std::uint32_t, std::uint32_t, std::uint32_t)
{
    // Only the fact of readiness is kept; the timestamp arguments are ignored.
    static_cast<Frame *>(data)->ready = true;
}

void frameFailed(void *data, zwlr_screencopy_frame_v1 *)
{
    static_cast<Frame *>(data)->failed = true;
}

const zwlr_screencopy_frame_v1_listener frameListener = {frameBuffer, frameFlags, frameReady, frameFailed};

// Handles events until `done` holds; false when the connection broke or the time ran out.
template <typename Done> bool dispatchUntil(wl_display *display, Done done)
{
    // The deadline covers the whole call, not each poll: with 3000 of the 5000 ms already spent,
    // the next poll gets 2000.
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        // prepare_read fails while events already sit in the queue; dispatching them may already
        // satisfy done, which the check below sees before blocking.
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0)
                return false;
        }
        if (done()) {
            // A successful prepare_read must be paired with read_events or cancel_read, so each
            // exit that does not read cancels.
            wl_display_cancel_read(display);
            return true;
        }
        // Queued requests, such as the capture or copy, must reach the compositor before waiting
        // for its answer.
        wl_display_flush(display);
        const qint64 left = FrameTimeoutMs - timer.elapsed();
        pollfd descriptor {wl_display_get_fd(display), POLLIN, 0};
        // A poll result of zero means the time ran out, and a negative one means an error; both
        // end the wait as a failure.
        if (left <= 0 || poll(&descriptor, 1, int(left)) <= 0) {
            wl_display_cancel_read(display);
            return false;
        }
        if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0)
            return false;
    }
    return true;
}

// Shared memory the compositor copies into, released with the object.
class ShmBuffer {
public:
    // Each resource is released only if create got that far, so a create that stopped midway is
    // still undone; the buffer goes before the mapping and file it lives in.
    ~ShmBuffer()
    {
        if (m_buffer)
            wl_buffer_destroy(m_buffer);
        if (m_data != MAP_FAILED)
            munmap(m_data, m_size);
        if (m_fd >= 0)
            close(m_fd);
    }
    bool create(wl_shm *shm, const Frame &frame)
    {
        // For example, a stride of 7680 and a height of 2160 give 16588800 bytes.
        m_size = std::size_t(frame.stride) * frame.height;
        // An anonymous memory file whose descriptor is handed to the compositor with the pool;
        // close-on-exec keeps it out of child processes.
        m_fd = memfd_create("quorbel-screencopy", MFD_CLOEXEC);
        if (m_fd < 0 || ftruncate(m_fd, off_t(m_size)) != 0)
            return false;
        m_data = mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
        if (m_data == MAP_FAILED)
            return false;
        wl_shm_pool *pool = wl_shm_create_pool(shm, m_fd, std::int32_t(m_size));
        m_buffer = wl_shm_pool_create_buffer(pool, 0, std::int32_t(frame.width), std::int32_t(frame.height),
            std::int32_t(frame.stride), frame.format);
        // Buffers made from a pool keep its memory alive, so the pool can be destroyed at once.
        wl_shm_pool_destroy(pool);
        return m_buffer != nullptr;
    }
    wl_buffer *buffer() const { return m_buffer; }
    const uchar *data() const { return static_cast<const uchar *>(m_data); }

private:
    int m_fd = -1;
    void *m_data = MAP_FAILED;
    std::size_t m_size = 0;
    wl_buffer *m_buffer = nullptr;
};

// The buffer's pixels as opaque RGB32, the right way up.
Result<QImage> toImage(const ShmBuffer &buffer, const Frame &frame)
{
    // Only these four 32-bit layouts are accepted; any other returns an error before a pixel is
    // read.
    const bool redFirst = frame.format == FormatXbgr8888 || frame.format == FormatAbgr8888;
    if (!redFirst && frame.format != WL_SHM_FORMAT_XRGB8888 && frame.format != WL_SHM_FORMAT_ARGB8888)
        return Error {QStringLiteral("the compositor copies the screen in an unsupported pixel format")};
    QImage image(int(frame.width), int(frame.height), QImage::Format_RGB32);
    if (image.isNull())
        return Error {QStringLiteral("output too large")};
    // With the y-invert flag the compositor stored rows bottom first, so target row 0 reads the
    // buffer's last row.
    const bool flipped = frame.flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT;
    for (int y = 0; y < image.height(); ++y) {
        const int sourceRow = flipped ? image.height() - 1 - y : y;
        const auto *source
            = reinterpret_cast<const std::uint32_t *>(buffer.data() + std::size_t(sourceRow) * frame.stride);
        auto *target = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // For the red-first layouts, red and blue swap places: 0x00112233 becomes 0xff332211.
            // The other layouts keep their bytes and only get an opaque top byte.
            const std::uint32_t value = source[x];
            // Unused or alpha bits of a screen are not part of what it shows.
            target[x] = redFirst
                ? 0xff000000u | (value & 0x0000ff00u) | (value & 0xffu) << 16 | (value >> 16 & 0xffu)
                : 0xff000000u | value;
        }
    }
    return image;
}

// The transform that brings a buffer of an output turned by `transform` (wl_output's values:
// quarter turns counter-clockwise, 4 and above mirrored first) upright.
QImage upright(const QImage &image, int transform)
{
    if (transform == WL_OUTPUT_TRANSFORM_NORMAL)
        return image;
    // The flipped transforms mirror left to right before turning, so transform 5 mirrors and then
    // turns like transform 1.
    QImage source = transform >= WL_OUTPUT_TRANSFORM_FLIPPED ? image.mirrored(true, false) : image;
    // transform % 4 gives the quarter turns: 1 or 5 give one, a rotation by -90 degrees, and 3 or
    // 7 give three, a rotation by -270.
    const int quarterTurns = transform % 4;
    return source.transformed(QTransform().rotate(-90.0 * quarterTurns));
}

} // namespace

WaylandScreenSource::WaylandScreenSource(WaylandConnection &connection) : m_connection(connection) { }

WaylandScreenSource::~WaylandScreenSource() = default;

std::vector<QRect> WaylandScreenSource::monitors()
{
    std::vector<QRect> result;
    // Refreshes first, so outputs plugged in or moved since the last call are counted.
    m_connection.refresh();
    for (const auto &output : m_connection.outputs()) {
        const QRect bounds = output->bounds();
        // Empty bounds belong to outputs not yet described; two outputs with equal bounds are
        // listed once.
        if (!bounds.isEmpty() && std::find(result.begin(), result.end(), bounds) == result.end())
            result.push_back(bounds);
    }
    // The interface promises a monitor while a screen exists; a compositor without outputs
    // (all switched off) still has the place where one would be.
    if (result.empty())
        result.push_back(QRect(0, 0, 1, 1));
    return result;
}

Result<QImage> WaylandScreenSource::captureOutput(const WaylandOutput &output)
{
    if (!m_connection.screencopy())
        return Error {QStringLiteral("the compositor offers no screen copies (zwlr_screencopy_manager_v1)")};
    Frame frame;
    zwlr_screencopy_frame_v1 *handle
        = zwlr_screencopy_manager_v1_capture_output(m_connection.screencopy(), 0, output.output);
    // The listener writes into the local frame, which is why the handle is destroyed below, before
    // frame leaves scope.
    zwlr_screencopy_frame_v1_add_listener(handle, &frameListener, &frame);
    ShmBuffer buffer;
    const bool described
        = dispatchUntil(m_connection.display(), [&] { return frame.described || frame.failed; });
    bool copied = false;
    // The stride check keeps toImage's reads within each row: a width of 1920 needs a stride of at
    // least 7680 bytes.
    if (described && !frame.failed && frame.width > 0 && frame.height > 0 && frame.stride >= frame.width * 4
        && buffer.create(m_connection.shm(), frame)) {
        // The copy is requested only once a buffer of the described layout exists; copied is true
        // only when ready arrived, not failed or a timeout.
        zwlr_screencopy_frame_v1_copy(handle, buffer.buffer());
        copied = dispatchUntil(m_connection.display(), [&] { return frame.ready || frame.failed; })
            && frame.ready;
    }
    zwlr_screencopy_frame_v1_destroy(handle);
    // Sends the destroy request now instead of leaving it queued until the next flush.
    wl_display_flush(m_connection.display());
    if (!copied)
        return Error {QStringLiteral("the compositor did not copy output \"%1\"").arg(output.name)};
    Result<QImage> image = toImage(buffer, frame);
    if (!image)
        return image;
    // The image keeps the mode size, turned upright; grab scales it to the logical size.
    return upright(*image, output.transform);
}

Status WaylandScreenSource::grab(const QRect &area, Picture &picture)
{
    if (!Picture::sizeAllowed(area.width(), area.height()))
        return Error {QStringLiteral("grab area too large")};
    // A picture of the right size and without alpha is reused and filled with opaque white, so in
    // that case parts of the area that no output covers stay white.
    if (picture.size() != area.size() || picture.hasAlpha()) {
        picture = Picture(area.width(), area.height());
        if (picture.isEmpty())
            return Error {QStringLiteral("grab area too large")};
    } else {
        picture.mutableImage().fill(0xffffffffu);
    }
    // A broken connection fails the grab before any output is captured.
    if (!m_connection.refresh())
        return Error {QStringLiteral("the Wayland connection broke")};
    for (const auto &output : m_connection.outputs()) {
        const QRect bounds = output->bounds();
        const QRect part = bounds.intersected(area);
        if (part.isEmpty())
            continue;
        // One failing output fails the whole grab; pixels already copied from earlier outputs stay
        // in picture.
        Result<QImage> shot = captureOutput(*output);
        if (!shot)
            return shot.error();
        // A scaled output has more pixels than its logical area; reduce them to it.
        QImage image = shot->size() == bounds.size()
            ? *shot
            : shot->scaled(bounds.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                  .convertToFormat(QImage::Format_RGB32);
        // from is the part's offset inside the output and to is its offset inside the picture.
        // With an output at (1920,0) and an area of (1800,100,400,200), the part is
        // (1920,100,280,200), so from is (0,100) and to is (120,0).
        const QPoint from = part.topLeft() - bounds.topLeft();
        const QPoint to = part.topLeft() - area.topLeft();
        for (int y = 0; y < part.height(); ++y) {
            const auto *source = reinterpret_cast<const QRgb *>(image.constScanLine(from.y() + y)) + from.x();
            // Copies one row of the part at a time, since the part is narrower than the rows of
            // the image and the picture.
            std::memcpy(picture.row(to.y() + y) + to.x(), source, std::size_t(part.width()) * sizeof(QRgb));
        }
    }
    return {};
}

std::optional<CursorImage> WaylandScreenSource::cursor()
{
    return std::nullopt;
}

std::optional<QRgb> WaylandScreenSource::pixel(QPoint point)
{
    Picture one;
    // A point outside every monitor returns nullopt without grabbing; one inside grabs a 1×1 area
    // and returns its only pixel.
    for (const QRect &monitor : monitors()) {
        if (monitor.contains(point) && grab(QRect(point, QSize(1, 1)), one).ok())
            return one.constRow(0)[0];
    }
    return std::nullopt;
}

Status WaylandScreenSource::setPixel(QPoint, QRgb)
{
    return Error {QStringLiteral("Wayland lets no program draw on the screen")};
}
