#pragma once

#include "platform/picture/Picture.h"

#include <QRect>
#include <QThread>

#include <atomic>
#include <vector>

// One monitor's part of the frozen desktop, enlarged for the lens.
struct ZoomedMonitor {
    Picture picture;
    // How much larger than the monitor the picture is: the zoom factor, or 1 when enlarging
    // failed and the picture is the monitor's part unzoomed.
    double factor = 1.0;
};

// The monitors' pictures enlarged by `factor`, one per monitor (`monitors` in the picture's
// coordinates), smooth or blocky. A monitor whose enlargement cannot be made (no memory, too
// large) gets its part of the picture unzoomed; one whose part cannot be had either, an empty
// picture.
std::vector<ZoomedMonitor> zoomMonitors(Picture desktop, const std::vector<QRect> &monitors, double factor, bool smooth);

// Enlarges the frozen desktop for the magnifier in the background, once, while the magnifier
// already shows it. It works on its own copy of the picture's pixels (shared until it would
// change them), writes `zoomed` and then sets `ready`, whatever happened on the way: the
// magnifier waits for `ready` and must never wait forever. `zoomed` and `ready` must outlive
// the thread; the user-interface thread leaves `zoomed` alone until `ready` is set.
class TPrepareMagnifierThread : public QThread {
    Q_OBJECT
public:
    TPrepareMagnifierThread(Picture desktop, std::vector<QRect> monitors, double factor, bool smooth,
        std::vector<ZoomedMonitor> &zoomed, std::atomic<bool> &ready, QObject *parent = nullptr);

protected:
    void run() override;

private:
    Picture m_desktop;
    std::vector<QRect> m_monitors;
    double m_factor;
    bool m_smooth;
    std::vector<ZoomedMonitor> &m_zoomed;
    std::atomic<bool> &m_ready;
};
