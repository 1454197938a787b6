/*
 * Rasterises polygons by scanline at pixel centres with the even-odd rule. scanPolygon keeps the
 * non-horizontal edges, sorts them by upper end and walks the rows. On each row it keeps a list of
 * active edges and pairs their sorted crossings into runs. fillPolygon writes each run into a
 * picture as an opaque colour, while addPolygonRuns records it in a PixelRuns.
 */
#include "effects/PolygonFill.h"

#include "platform/imaging/PixelRuns.h"

#include <algorithm>
#include <cmath>

namespace {

struct Edge {
    double x0, y0; // upper end
    double slope;  // dx / dy
    double y1;     // lower end
};

// Calls run(y, x0, x1) for each run of pixels [x0, x1) of row y inside the polygon, rows in
// increasing order, clipped to width × height.
template <typename Run> void scanPolygon(const std::vector<QPoint> &vertices, int width, int height, Run run)
{
    if (width <= 0 || height <= 0 || vertices.size() < 3)
        return;
    std::vector<Edge> edges;
    edges.reserve(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const QPoint a = vertices[i];
        const QPoint b = vertices[(i + 1) % vertices.size()];
        // A horizontal edge crosses no row centre, and its slope would divide by zero.
        if (a.y() == b.y())
            continue;
        // Each edge is stored top-down, so y0 < y1 always holds for the active-list tests below.
        const QPoint upper = a.y() < b.y() ? a : b;
        const QPoint lower = a.y() < b.y() ? b : a;
        edges.push_back({double(upper.x()), double(upper.y()), double(lower.x() - upper.x()) / (lower.y() - upper.y()),
                         double(lower.y())});
    }
    std::sort(edges.begin(), edges.end(), [](const Edge &l, const Edge &r) { return l.y0 < r.y0; });

    std::size_t next = 0;
    std::vector<const Edge *> active;
    std::vector<double> crossings;
    // Rows above the topmost edge cannot be inside, so the walk starts there, clamped to 0 for
    // polygons reaching above the picture.
    const int firstRow = edges.empty() ? height : std::max(0, static_cast<int>(std::floor(edges.front().y0)));
    for (int y = firstRow; y < height; ++y) {
        const double centre = y + 0.5;
        // An edge covers the centres in [y0, y1).
        while (next < edges.size() && edges[next].y0 <= centre)
            active.push_back(&edges[next++]);
        // The half-open range [y0, y1) makes an edge ending at a vertex and the next one starting
        // there count once, so crossings still pair up.
        std::erase_if(active, [&](const Edge *e) { return e->y1 <= centre; });
        if (active.empty()) {
            // With no edge left to come the polygon is finished; otherwise an empty row is only a
            // gap before later edges.
            if (next == edges.size())
                break;
            continue;
        }
        crossings.clear();
        for (const Edge *e : active)
            crossings.push_back(e->x0 + (centre - e->y0) * e->slope);
        std::sort(crossings.begin(), crossings.end());
        // Crossings pair up as enter and leave; an odd one left over is ignored.
        for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
            // Pixel x is inside when x + 0.5 lies in [left, right).
            const double from = std::ceil(crossings[i] - 0.5);
            const double to = std::ceil(crossings[i + 1] - 0.5);
            // Clamping to [0, width] clips the run; a run wholly off the picture collapses to x0
            // == x1 and is dropped.
            const int x0 = static_cast<int>(std::clamp(from, 0.0, double(width)));
            const int x1 = static_cast<int>(std::clamp(to, 0.0, double(width)));
            if (x0 < x1)
                run(y, x0, x1);
        }
    }
}

} // namespace

void fillPolygon(Picture &picture, const std::vector<QPoint> &vertices, QRgb colour)
{
    if (picture.isEmpty())
        return;
    // Alpha is forced to 255 so filled pixels are opaque in pictures with an alpha plane.
    const QRgb pixel = colour | 0xff000000u;
    scanPolygon(vertices, picture.width(), picture.height(), [&](int y, int x0, int x1) {
        QRgb *line = picture.row(y);
        std::fill(line + x0, line + x1, pixel);
    });
}

void addPolygonRuns(PixelRuns &spans, const std::vector<QPoint> &vertices, QSize size)
{
    scanPolygon(vertices, size.width(), size.height(), [&](int y, int x0, int x1) { spans.add(y, x0, x1); });
}
