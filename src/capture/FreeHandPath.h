#pragma once

#include <QPoint>
#include <QRect>
#include <QRegion>

#include <vector>

// The geometry of the freehand capture, apart from any window. Points are desktop pixels.

// How close, on each axis, a point must come to the path's first point to close the path.
inline constexpr int FreeHandCloseReach = 3;

// The path is closed: it has more than three points and its last point lies within reach of
// its first on both axes.
bool freeHandPathClosed(const std::vector<QPoint> &path);

// `point` lies within reach of the first point of a path of more than two points: the pointer
// shows that a click there would close the path.
bool nearFreeHandStart(const std::vector<QPoint> &path, QPoint point);

// Moves each point that lies right of or below its (already moved) predecessor one pixel further
// right or down, so that the region of the polygon keeps the pixels its right and bottom edges
// run through: a polygon region holds only the pixels whose top-left corner lies inside it.
// (10, 10) (20, 10) (20, 20) (10, 20) (10, 10) becomes (10, 10) (21, 10) (20, 21) (10, 20) (10, 10).
void correctFreeHandPath(std::vector<QPoint> &path);

// The area the path encloses, with every looped part counted (nonzero winding), so a figure
// eight keeps both lobes.
QRegion freeHandRegion(const std::vector<QPoint> &path);

// The areas to repaint after drawing the line from `from` to `to`: small boxes along it rather
// than its whole bounding box, which for a long diagonal would be most of the screen.
QRegion lineDamage(QPoint from, QPoint to);
