#include "capture/RegionFrame.h"

#include <algorithm>

namespace {

// Erosion along one axis by intersecting shifted copies; each round doubles the reach, so a
// reach of r costs about log2(r) rounds of two intersections.
QRegion erodeAlong(QRegion region, int reach, bool horizontal)
{
    int done = 0;
    while (done < reach && !region.isEmpty()) {
        // Three copies spaced `step` apart, each eroded by `done`, leave no gap while
        // step <= 2·done + 1.
        const int step = std::max(1, std::min(done, reach - done));
        const QPoint shift = horizontal ? QPoint(step, 0) : QPoint(0, step);
        region = region.intersected(region.translated(shift)).intersected(region.translated(-shift));
        done += step;
    }
    return region;
}

} // namespace

QRegion erodeRegion(const QRegion &region, int dx, int dy)
{
    return erodeAlong(erodeAlong(region, std::max(dx, 0), true), std::max(dy, 0), false);
}

QRegion frameRegion(const QRegion &region, int width, int height)
{
    return region.subtracted(erodeRegion(region, width, height));
}
