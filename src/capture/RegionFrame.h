#pragma once

#include <QRegion>

// The band just inside a region's edge, `width` pixels deep across its left and right edges and
// `height` pixels deep across its top and bottom edges: the pixels of the region that lie
// within that reach of a pixel outside it. This is what framing a region with a brush paints,
// and it follows any shape, holes and inner corners included.
QRegion frameRegion(const QRegion &region, int width, int height);

// The part of a region whose every pixel has the whole (2·dx + 1) × (2·dy + 1) box around it
// inside the region.
QRegion erodeRegion(const QRegion &region, int dx, int dy);
