#pragma once

#include "platform/picture/Picture.h"

#include <QPoint>
#include <QSize>

#include <vector>

class PixelRuns;

// Fills a closed polygon (the last vertex joins the first) with one colour, even-odd rule. A
// pixel belongs to the polygon when its centre lies inside; a centre exactly on a left or top
// edge counts as inside, on a right or bottom edge as outside, so polygons that share an edge
// never both paint it. The alpha of filled pixels becomes 255 in pictures with an alpha plane.
void fillPolygon(Picture &picture, const std::vector<QPoint> &vertices, QRgb colour);

// The pixels fillPolygon would paint in a picture of `size`, added to `spans` as runs.
void addPolygonRuns(PixelRuns &spans, const std::vector<QPoint> &vertices, QSize size);
