/*
 * XOR-draws straight lines into a picture and returns the area each touched, so callers repaint
 * only that. xorLine sends horizontal and vertical lines to row and column walkers that clip the
 * span once, and walks any other line pixel by pixel with Bresenham's method. xorCrosshair and
 * xorRectangle are built from xorLine, so drawing either twice with the same arguments gives back
 * the picture it started from.
 */
#include "capture/XorDrawing.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The rows and columns of a picture are walked directly; the long straight lines of the
// crosshair and the band cost one pass over their pixels.
QRect xorRow(Picture &picture, int y, int x0, int x1, QRgb pen)
{
    // The span x0 to x1 is inclusive and is clipped to the row; a row outside the picture touches
    // nothing.
    if (y < 0 || y >= picture.height())
        return {};
    const int left = std::max(x0, 0);
    const int right = std::min(x1, picture.width() - 1);
    if (left > right)
        return {};
    QRgb *row = picture.row(y);
    for (int x = left; x <= right; ++x)
        row[x] ^= pen;
    return QRect(left, y, right - left + 1, 1);
}

QRect xorColumn(Picture &picture, int x, int y0, int y1, QRgb pen)
{
    if (x < 0 || x >= picture.width())
        return {};
    const int top = std::max(y0, 0);
    const int bottom = std::min(y1, picture.height() - 1);
    if (top > bottom)
        return {};
    // Pixels of one column lie one stride apart, so the walk steps through the image's raw bits.
    QImage &image = picture.mutableImage();
    uchar *bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (int y = top; y <= bottom; ++y)
        reinterpret_cast<QRgb *>(bits + y * stride)[x] ^= pen;
    return QRect(x, top, 1, bottom - top + 1);
}

} // namespace

QRect xorLine(Picture &picture, QPoint from, QPoint to, QRgb pen)
{
    // The alpha byte is masked out of the pen, so the XOR never changes a pixel's alpha.
    pen &= 0x00ffffff;
    if (from == to || picture.isEmpty())
        return {};
    if (from.y() == to.y()) {
        const int step = to.x() > from.x() ? 1 : -1;
        // From (10, 5) to (3, 5), step is -1 and last is 4, so the row walk covers x 4 to 10 and
        // leaves out the end pixel.
        const int last = to.x() - step;
        return xorRow(picture, from.y(), std::min(from.x(), last), std::max(from.x(), last), pen);
    }
    if (from.x() == to.x()) {
        const int step = to.y() > from.y() ? 1 : -1;
        const int last = to.y() - step;
        return xorColumn(picture, from.x(), std::min(from.y(), last), std::max(from.y(), last), pen);
    }

    // Bresenham's walk from `from`, stopping one pixel short of `to`.
    const int dx = std::abs(to.x() - from.x());
    const int dy = -std::abs(to.y() - from.y());
    const int sx = to.x() > from.x() ? 1 : -1;
    const int sy = to.y() > from.y() ? 1 : -1;
    // Error starts at dx + dy (dy is negative); x moves when twice the error reaches dy, y when it
    // is at most dx, both for a diagonal step. The loop stops on `to` without drawing it.
    int error = dx + dy;
    int x = from.x();
    int y = from.y();
    QRect touched;
    const QRect bounds = picture.rect();
    while (x != to.x() || y != to.y()) {
        if (bounds.contains(x, y)) {
            picture.row(y)[x] ^= pen;
            touched |= QRect(x, y, 1, 1);
        }
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
    return touched;
}

std::vector<QRect> xorCrosshair(Picture &picture, QPoint centre, QRgb pen)
{
    return {xorLine(picture, QPoint(0, centre.y()), QPoint(picture.width() - 1, centre.y()), pen),
        xorLine(picture, QPoint(centre.x(), 0), QPoint(centre.x(), picture.height() - 1), pen)};
}

std::vector<QRect> xorRectangle(Picture &picture, QPoint anchor, QPoint end, QRgb pen)
{
    const QPoint topRight(end.x(), anchor.y());
    const QPoint bottomLeft(anchor.x(), end.y());
    // Each side leaves out its end pixel, which is the next side's start; a corner drawn twice
    // would cancel back to the desktop colour. With anchor equal to end all four sides are empty.
    return {xorLine(picture, anchor, topRight, pen), xorLine(picture, topRight, end, pen),
        xorLine(picture, end, bottomLeft, pen), xorLine(picture, bottomLeft, anchor, pen)};
}
