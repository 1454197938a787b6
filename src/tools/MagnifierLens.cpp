/*
 * Works out the lens from the magnifier settings and fills it from an enlarged monitor picture.
 * zoomFactor, lensSide and shape map setting indexes to values, and outline turns the shape into a
 * window region. zoomedSize, lensRect and anchor give the enlarged picture's size, the lens
 * rectangle and where the pointer sits within it. block derives one copy rectangle from these, and
 * paint applies it, padding with grey wherever the lens runs past the picture. Nothing here keeps
 * state.
 */
#include "tools/MagnifierLens.h"

#include "common/Rounding.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace MagnifierLens {

double zoomFactor(int magnifierRatio)
{
    switch (magnifierRatio) {
    case 0: return 1.5;
    case 1: return 2.0;
    case 2: return 2.5;
    default: return 3.0;
    }
}

int lensSide(int magnifierSize)
{
    static constexpr int Sides[] = {100, 150, 200, 300, 400, 500, 550, 600, 650};
    // A negative or too-large index gives 0, which lensRect reads as a lens covering the monitor.
    if (magnifierSize < 0 || magnifierSize >= int(std::size(Sides)))
        return 0;
    return Sides[magnifierSize];
}

Shape shape(int magnifierShape, bool wholeMonitor)
{
    if (wholeMonitor || magnifierShape == 0)
        return Shape::Rectangle;
    return magnifierShape == 1 ? Shape::RoundedRectangle : Shape::Ellipse;
}

QRegion outline(Shape shape, QSize size)
{
    switch (shape) {
    case Shape::Rectangle:
        return {};
    case Shape::Ellipse:
        return QRegion(QRect(QPoint(0, 0), size), QRegion::Ellipse);
    case Shape::RoundedRectangle:
        break;
    }
    // A corner ellipse of 18 × 18: the square without its corners, plus a quarter of a 18 × 18
    // ellipse in each.
    const int w = size.width(), h = size.height();
    constexpr int Corner = 18, Radius = Corner / 2;
    // The two overlapping bars leave only the four 9 × 9 corners uncovered, and each corner gets a
    // quarter of a disc; e.g. a 100 × 100 lens has bars 82 wide and 82 tall.
    QRegion region(QRect(Radius, 0, w - Corner, h));
    region += QRect(0, Radius, w, h - Corner);
    const QRegion disc(QRect(0, 0, Corner, Corner), QRegion::Ellipse);
    region += disc;
    region += disc.translated(w - Corner, 0);
    region += disc.translated(0, h - Corner);
    region += disc.translated(w - Corner, h - Corner);
    return region;
}

QSize zoomedSize(QSize size, double factor)
{
    return QSize(roundToInt(size.width() * factor), roundToInt(size.height() * factor));
}

QRect lensRect(QPoint pointer, int side, const QRect &monitor)
{
    // Side 0 makes the lens the monitor itself, and the pointer is then ignored.
    if (side <= 0)
        return monitor;
    // Every side in the table is even, so half is exact; e.g. 150 gives 75, and the lens spans
    // pointer - 75 to pointer + 74.
    const int half = roundToInt(side / 2.0);
    return QRect(pointer.x() - half, pointer.y() - half, side, side);
}

QPointF anchor(bool wholeMonitor, QPoint pointer, const QRect &monitor)
{
    if (!wholeMonitor || monitor.isEmpty())
        return QPointF(0.5, 0.5);
    // E.g. a 1920-wide monitor at x 0 with the pointer at 960 gives 0.5, and the pointer at its
    // left edge gives 0.
    return QPointF(double(pointer.x() - monitor.left()) / monitor.width(),
        double(pointer.y() - monitor.top()) / monitor.height());
}

Block block(QSize lens, QSize zoomed, QPoint pointer, double factor, QPointF anchor)
{
    const int w = lens.width(), h = lens.height();
    // What the lens shows, unzoomed, and where that starts relative to the monitor; a start
    // before the monitor's edge leaves grey in front of the picture.
    const int shownWidth = int(std::ceil(w / factor));
    const int shownHeight = int(std::ceil(h / factor));
    const int startX = int(std::ceil(pointer.x() - shownWidth * anchor.x()));
    const int startY = int(std::ceil(pointer.y() - shownHeight * anchor.y()));
    // A start left of the monitor pushes the picture right by the enlarged overhang; e.g. pointer
    // x 30, anchor 0.5 and 134 shown give startX = ceil(30 - 67) = -37 and targetX = ceil(55.5) =
    // 56.
    const int targetX = startX < 0 ? int(std::ceil(-startX * factor)) : 0;
    const int targetY = startY < 0 ? int(std::ceil(-startY * factor)) : 0;
    // The source is the pointer's enlarged position less the anchor's share of the lens, held at
    // 0; e.g. x 30 at factor 1.5 gives round(45) - round(100) = -55, so 0.
    const int sourceX = std::max(roundToInt(pointer.x() * factor) - roundToInt(w * anchor.x()), 0);
    const int sourceY = std::max(roundToInt(pointer.y() * factor) - roundToInt(h * anchor.y()), 0);
    // The size is cut to what remains of the picture right of and below the source, and never goes
    // negative; clipping against the lens is left to paint.
    const QSize size(std::max(0, std::min(w, zoomed.width() - sourceX)), std::max(0, std::min(h, zoomed.height() - sourceY)));
    return {QPoint(sourceX, sourceY), QPoint(targetX, targetY), size};
}

void paint(QImage &lens, const QImage &zoomed, const Block &block)
{
    // The part of the block that lands in the lens and comes from the picture.
    QRect target(block.target, block.size);
    // Three clips apply: the block's own rect, the lens, and the span where picture pixels exist
    // once source is aligned with target.
    target &= lens.rect();
    target &= QRect(block.target - block.source, zoomed.size());
    if (target.isEmpty()) {
        lens.fill(Grey);
        return;
    }
    // Lens pixel (x, y) reads picture pixel (x + offset.x, y + offset.y); the clipping above keeps
    // those reads inside zoomed.
    const QPoint offset = block.source - block.target;
    const int width = lens.width();
    for (int y = 0; y < lens.height(); ++y) {
        auto *out = reinterpret_cast<QRgb *>(lens.scanLine(y));
        if (y < target.top() || y > target.bottom()) {
            std::fill_n(out, width, Grey);
            continue;
        }
        // Grey only around the copy, so a move costs one pass over the lens.
        std::fill_n(out, target.left(), Grey);
        const auto *in = reinterpret_cast<const QRgb *>(zoomed.constScanLine(y + offset.y()));
        std::memcpy(out + target.left(), in + target.left() + offset.x(), std::size_t(target.width()) * sizeof(QRgb));
        // target.right() is the last column copied, so grey resumes just after it.
        std::fill(out + target.right() + 1, out + width, Grey);
    }
}

} // namespace MagnifierLens
