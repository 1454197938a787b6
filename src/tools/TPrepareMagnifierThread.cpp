/*
 * Enlarges each monitor's part of the frozen desktop for the magnifier's lens. zoomMonitors works
 * monitor by monitor and falls back to the unzoomed part where enlarging fails. run calls it once
 * on a background thread at lowered priority, then lets its picture go and publishes the result
 * through `ready`.
 */
#include "tools/TPrepareMagnifierThread.h"

#include "platform/imaging/Resample.h"
#include "tools/Log.h"
#include "tools/MagnifierLens.h"

#include <sys/resource.h>
#include <unistd.h>

#include <exception>
#include <new>

std::vector<ZoomedMonitor> zoomMonitors(Picture desktop, const std::vector<QRect> &monitors, double factor, bool smooth)
{
    desktop.setTo24Bit();
    const auto filter = smooth ? Imaging::ResampleFilter::Linear : Imaging::ResampleFilter::Nearest;
    std::vector<ZoomedMonitor> zoomed(monitors.size());
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        // One monitor covering the whole desktop needs no copy of its part first.
        const Picture part = monitors[i] == desktop.rect() ? desktop : desktop.copy(monitors[i]);
        Picture enlarged;
        try {
            // A bad_alloc is caught per monitor, so a monitor too large to enlarge leaves the
            // others zoomed. Both a bad_alloc and an empty result fall back to the part with
            // factor 1.
            enlarged = Imaging::resample(part, MagnifierLens::zoomedSize(part.size(), factor), filter);
        } catch (const std::bad_alloc &) {
            enlarged = {};
        }
        if (enlarged.isEmpty()) {
            qCWarning(lcTools, "monitor %zu cannot be enlarged; the lens shows it unzoomed", i);
            zoomed[i] = {part, 1.0};
        } else {
            zoomed[i] = {std::move(enlarged), factor};
        }
    }
    return zoomed;
}

TPrepareMagnifierThread::TPrepareMagnifierThread(Picture desktop, std::vector<QRect> monitors, double factor,
    bool smooth, std::vector<ZoomedMonitor> &zoomed, std::atomic<bool> &ready, QObject *parent)
    : QThread(parent), m_desktop(std::move(desktop)), m_monitors(std::move(monitors)), m_factor(factor),
      m_smooth(smooth), m_zoomed(zoomed), m_ready(ready)
{
}

void TPrepareMagnifierThread::run()
{
    // A set `ready` means the pictures already exist, so the thread does nothing.
    if (m_ready.load(std::memory_order_acquire))
        return;
    // The user-interface thread shows the frozen desktop meanwhile and must keep up with the
    // pointer; a thread may lower its own priority without privileges, not raise another's.
    (void)::setpriority(PRIO_PROCESS, ::gettid(), 10);
    try {
        m_zoomed = zoomMonitors(m_desktop, m_monitors, m_factor, m_smooth);
    } catch (const std::exception &error) {
        qCWarning(lcTools, "the magnifier's pictures could not be prepared: %s", error.what());
        // Any other failure gives every monitor an empty picture, which
        // TScreenMagnifier::zoomedMonitor replaces with the unzoomed part when it is first needed.
        m_zoomed.assign(m_monitors.size(), {});
    }
    m_desktop = {};
    // This is set last, with release order, so a reader that sees it through an acquire load also
    // sees `zoomed` fully written.
    m_ready.store(true, std::memory_order_release);
}
