#include "platform/imaging/RotateFlip.h"

#include <algorithm>
#include <cstring>

namespace Imaging {

namespace {

// An uninitialised picture of the same pixel format; every caller writes each pixel.
Picture blankLike(const Picture &picture, int width, int height, bool swapDpi)
{
    if (!Picture::sizeAllowed(width, height))
        return Picture();
    return swapDpi ? Picture(QImage(width, height, picture.image().format()), picture.dpiY(), picture.dpiX())
                   : Picture(QImage(width, height, picture.image().format()), picture.dpiX(), picture.dpiY());
}

// Rotates in square blocks so that both the rows read and the rows written stay in the cache;
// a plain column walk over a 20,000-row picture touches a new cache line for every pixel.
constexpr int Block = 64;

template <bool Clockwise>
Picture rotate(const Picture &picture)
{
    if (picture.isEmpty())
        return picture;
    const int w = picture.width();
    const int h = picture.height();
    Picture result = blankLike(picture, h, w, true);
    if (result.isEmpty())
        return result;
    const QRgb *rows[Block];
    for (int by = 0; by < h; by += Block) {
        const int yEnd = std::min(by + Block, h);
        for (int y = by; y < yEnd; ++y)
            rows[y - by] = picture.constRow(y);
        for (int bx = 0; bx < w; bx += Block) {
            const int xEnd = std::min(bx + Block, w);
            for (int x = bx; x < xEnd; ++x) {
                // Source column x becomes destination row x (clockwise, read bottom-up) or row
                // w-1-x (counter-clockwise, read top-down).
                QRgb *out = result.row(Clockwise ? x : w - 1 - x);
                if (Clockwise) {
                    for (int y = by; y < yEnd; ++y)
                        out[h - 1 - y] = rows[y - by][x];
                } else {
                    for (int y = by; y < yEnd; ++y)
                        out[y] = rows[y - by][x];
                }
            }
        }
    }
    return result;
}

} // namespace

Picture rotateLeft(const Picture &picture)
{
    return rotate<false>(picture);
}

Picture rotateRight(const Picture &picture)
{
    return rotate<true>(picture);
}

Picture flipHorizontal(const Picture &picture)
{
    if (picture.isEmpty())
        return picture;
    Picture result = blankLike(picture, picture.width(), picture.height(), false);
    const int w = picture.width();
    for (int y = 0; y < picture.height(); ++y) {
        const QRgb *in = picture.constRow(y);
        QRgb *out = result.row(y);
        std::reverse_copy(in, in + w, out);
    }
    return result;
}

Picture flipVertical(const Picture &picture)
{
    if (picture.isEmpty())
        return picture;
    Picture result = blankLike(picture, picture.width(), picture.height(), false);
    const int h = picture.height();
    const std::size_t bytes = std::size_t(picture.width()) * sizeof(QRgb);
    for (int y = 0; y < h; ++y)
        std::memcpy(result.row(h - 1 - y), picture.constRow(y), bytes);
    return result;
}

} // namespace Imaging
