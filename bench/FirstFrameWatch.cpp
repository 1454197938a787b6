/*
 * Flips the colour bits of one pixel in the frozen desktop, then polls the screen from a thread
 * until that colour appears or the clock passes 5 s. onScreen() joins the thread and returns the
 * time.
 */
#include "FirstFrameWatch.h"

FirstFrameWatch::FirstFrameWatch(ScreenSource &probe, QImage &frozen, QPoint marked, const QElapsedTimer &clock)
{
    // XOR with 0x00ffffff inverts each colour channel and leaves alpha, so the marker always
    // differs from the original pixel.
    const QRgb marker = frozen.pixel(marked) ^ 0x00ffffffu;
    frozen.setPixel(marked, marker);
    m_watcher = std::thread([this, &probe, marked, marker, &clock] {
        while (clock.nsecsElapsed() < 5'000'000'000LL) {
            if (probe.pixel(marked) == (marker | 0xff000000u)) {
                m_onScreen = clock.nsecsElapsed();
                return;
            }
        }
    });
}

FirstFrameWatch::~FirstFrameWatch()
{
    if (m_watcher.joinable())
        m_watcher.join();
}

qint64 FirstFrameWatch::onScreen()
{
    if (m_watcher.joinable())
        m_watcher.join();
    return m_onScreen;
}
