/*
 * Plain monitor geometry: the virtual desktop is the union of the monitor rectangles, and a point
 * is looked up in the monitor list in order.
 */
#include "capture/DesktopGeometry.h"

QRect virtualDesktopRect(const std::vector<QRect> &monitors)
{
    // A default QRect is null and united() with a null rectangle returns the other one, so no
    // monitors give an empty rectangle.
    QRect desktop;
    for (const QRect &monitor : monitors)
        desktop = desktop.united(monitor);
    return desktop;
}

int MonitorIndexAt(const std::vector<QRect> &monitors, QPoint point)
{
    if (monitors.size() <= 1)
        return 0;
    for (int i = 0; i < int(monitors.size()); ++i) {
        // Right and bottom are the exclusive edges (left + width), tested inclusively.
        const QRect &m = monitors[i];
        if (m.left() <= point.x() && point.x() <= m.left() + m.width() && m.top() <= point.y()
            && point.y() <= m.top() + m.height())
            return i;
    }
    return 0;
}

QRect MonitorBoundsAt(const std::vector<QRect> &monitors, QPoint point)
{
    if (monitors.empty())
        return QRect();
    return monitors[MonitorIndexAt(monitors, point)];
}

bool IsNT6()
{
    return false;
}
