#pragma once

#include "platform/desktop/ScreenSource.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPoint>

#include <atomic>
#include <thread>

// When an overlay's first frame reaches the screen: one pixel of its frozen desktop is changed so
// that it differs from the screen, and a thread reads that pixel back from the screen through
// another connection (the program's own is busy) until it shows, for up to 5 seconds.
class FirstFrameWatch {
public:
    // Marks `marked` in `frozen` and starts watching; times are read from `clock`.
    FirstFrameWatch(ScreenSource &probe, QImage &frozen, QPoint marked, const QElapsedTimer &clock);
    ~FirstFrameWatch();

    // Waits for the watch to end; the clock's time when the pixel showed, 0 when it never did.
    qint64 onScreen();
    // The pixel has showed.
    bool seen() const { return m_onScreen != 0; }

private:
    std::atomic<qint64> m_onScreen {0};
    std::thread m_watcher;
};
