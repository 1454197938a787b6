/*
 * Walks a random zigzag along the edge, each step starting from the last vertex. The path turns
 * back when it crosses a random margin near the inner side or near the outer side (depth − margin
 * − 6). It stops once it passes the edge's length or reaches the vertex limit. The polygon is then
 * closed along the outer edge.
 */
#include "effects/TearPath.h"

#include "common/Rounding.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace TearPath {

std::vector<QPoint> build(int length, int depth, Random &random)
{
    std::vector<QPoint> path;
    path.reserve(std::min<std::size_t>(MaxVertices, static_cast<std::size_t>(std::max(length, 0)) / 2 + 8));
    path.emplace_back(0, depth / 2);
    int dir = 1;
    int margin = static_cast<int>(random.next(3));
    // The closing vertices, and one more for a path that has to be cut short, always fit.
    const std::size_t stepLimit = MaxVertices - 3;

    bool ended = false;
    while (!ended && path.size() < stepLimit) {
        const int lu = path.back().x();
        const int lv = path.back().y();
        int step = static_cast<int>(random.next(2)) + 3;
        const int draw = static_cast<int>(random.next(125));
        // Example: with dir 1, a draw of 10 gives 10 and then 50 degrees; a draw of 45 gives
        // −round(20/4) = −5 and then −45 degrees.
        int angle = draw <= 25 ? draw * dir : -dir * roundToInt((draw - 25) / 4.0);
        angle = angle > 0 ? angle + 40 : angle - 40;
        // Within 3 pixels of the end, the angle is held to ±50 degrees and the step becomes 20, so
        // the path reaches `length`.
        if (lu + 3 > length) {
            angle = std::clamp(angle, -50, 50);
            step = 20;
        }
        const double t = angle * std::numbers::pi / 180.0;
        int nu = lu + roundToInt(std::cos(t) * step);
        int nv = lv + roundToInt(std::sin(t) * step);
        const int lo = std::min(margin, lv);
        const int hi = std::max(lv, depth - margin - 6);
        if (nv < lo || nv > hi) {
            // The vertex is pulled onto the crossed bound and u is recomputed along the same
            // angle, so the segment keeps its slope; the angle is at least 40 degrees from 0, so
            // tan(t) is not 0.
            nv = nv < lo ? lo : hi;
            nu = lu + roundToInt((nv - lv) / std::tan(t));
            dir = -dir;
            margin = static_cast<int>(random.next(3));
        }
        if (nu > length) {
            // The final vertex is cut at `length`, with v following the same line.
            nu = length;
            nv = lv + roundToInt(std::tan(t) * (length - lu));
            ended = true;
        }
        path.emplace_back(nu, nv);
    }
    // A path cut short by the vertex limit runs straight on at its last v to the end of the edge.
    if (!ended && path.back().x() < length)
        path.emplace_back(length, path.back().y());
    path.emplace_back(length, depth);
    path.emplace_back(0, depth);
    return path;
}

} // namespace TearPath
