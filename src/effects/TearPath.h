#pragma once

#include "common/Random.h"

#include <QPoint>

#include <vector>

// The outline of one torn edge, in edge-local coordinates: u runs along the edge from 0 to the
// edge's length, v across the torn strip, 0 at its inner boundary and `depth` at the picture's
// outer edge. The path zigzags along the strip in steps of 3 or 4 pixels at 40 to 65 degrees,
// turning back at random margins, and is closed along the outer edge by its last two vertices
// (length, depth) and (0, depth), so filling it removes the strip beyond the tear line.
namespace TearPath {

// Vertices of one path, the two closing vertices included.
constexpr int MaxVertices = 50000;

// Draws from `random` in a fixed order (per step Random(2), Random(125), and Random(3) only
// when the step turns at a margin), so the same seed gives the same path. A path that would
// need more vertices than MaxVertices is cut short: it runs straight on at its last depth to
// the end of the edge and is closed as usual.
std::vector<QPoint> build(int length, int depth, Random &random);

} // namespace TearPath
