#pragma once

#include "platform/desktop/ScreenSource.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11ShmPool.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// The X11 screen: monitors from RandR 1.5 (else the CRTCs, else Xinerama, else the root
// window), screen copies through MIT-SHM (else plain GetImage), the cursor from XFixes.
class X11ScreenSource final : public ScreenSource {
public:
    using MonitorQuery = X11MonitorQuery;

    explicit X11ScreenSource(X11Connection &connection);
    ~X11ScreenSource() override;

    std::vector<QRect> monitors() override;
    Status grab(const QRect &area, Picture &picture) override;
    void prepareGrab(const QRect &area) override;
    void drawUnseen(WindowId window, const std::function<void()> &draw) override;
    std::optional<CursorImage> cursor() override;
    std::optional<QRgb> pixel(QPoint point) override;
    Status setPixel(QPoint point, QRgb color) override;
    bool paintedPixelsShow() override;

    void setMonitorQuery(MonitorQuery query) { m_monitorQuery = query; }
    // Turns shared memory off (a remote display cannot use it) or back on where available.
    void setSharedMemoryAllowed(bool allowed);
    bool usesSharedMemory() const { return m_shmAllowed && m_connection.hasShm() && !m_pool->failed(); }

private:
    std::vector<QRect> randrMonitors();
    std::vector<QRect> randrCrtcs();
    std::vector<QRect> xineramaScreens();

    // The usual pixel layout: 32 bits, 8 bits a channel, as RGB32 but for the unused top byte.
    bool nativeLayout() const;
    // Grabs into a shared-memory segment that then holds the picture's pixels (no copy).
    bool grabDirect(const QRect &area, Picture &picture);
    // Copies `source` (screen coordinates, within the root) into `picture` at `offset`.
    bool grabShm(const QRect &source, Picture &picture, QPoint offset);
    bool grabPlain(const QRect &source, Picture &picture, QPoint offset);
    // Asks the server for `source` in the segment, in bands; `band(top, rows)` runs for each
    // band as soon as it has arrived, while the server already fills the next.
    bool fetchShm(const QRect &source, const X11ShmPool::Segment &segment, int stride,
        const std::function<void(int top, int rows)> &band);
    // Converts rows of the root's pixel format into opaque RGB32.
    void convertRows(
        const std::uint8_t *data, int stride, int width, int height, Picture &picture, QPoint offset) const;
    std::uint32_t pixelValue(QRgb color) const;
    // Has the server write `area` of the screen (root coordinates) with what it shows already.
    void rewriteScreen(const QRect &area);
    int strideFor(int width) const;

    X11Connection &m_connection;
    MonitorQuery m_monitorQuery = MonitorQuery::Automatic;
    bool m_shmAllowed = true;
    std::shared_ptr<X11ShmPool> m_pool;
    std::uint32_t m_pixelGc = 0;
    std::uint32_t m_copyGc = 0;
};
