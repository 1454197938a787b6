#pragma once

#include <QPoint>
#include <QRect>

#include <vector>

// The virtual desktop is the bounding rectangle of all monitors, in screen coordinates. Its
// top-left corner is (DesktopLeft, DesktopTop); desktop coordinates are screen coordinates
// minus that corner, so every capture overlay, frozen desktop picture and window outline
// starts at (0, 0).
QRect virtualDesktopRect(const std::vector<QRect> &monitors);

// Index of the monitor holding a screen point: the first, in enumeration order, whose bounds
// contain it with all four edges inclusive, so a point on the edge two monitors share belongs
// to the one listed first. 0 with one monitor or none, and for a point on no monitor.
int MonitorIndexAt(const std::vector<QRect> &monitors, QPoint point);
// Bounds of that monitor; an empty rectangle when there is no monitor.
QRect MonitorBoundsAt(const std::vector<QRect> &monitors, QPoint point);

// Whether the system is of the generation that draws rounded window corners. Never here: the
// window outlines of this desktop are the windows' own shapes.
bool IsNT6();
