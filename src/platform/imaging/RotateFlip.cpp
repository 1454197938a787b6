#include "platform/imaging/RotateFlip.h"

#include "platform/imaging/ParallelRows.h"

#include <algorithm>
#include <cstring>

namespace Imaging {

namespace {

// An uninitialised picture of the same pixel format; every caller writes each pixel.
Picture blankLike(const Picture &picture, int width, int height, bool swapDpi)
{
    return swapDpi ? Picture::uninitialised(width, height, picture.hasAlpha(), picture.dpiY(), picture.dpiX())
                   : Picture::uninitialised(width, height, picture.hasAlpha(), picture.dpiX(), picture.dpiY());
}

int threadsFor(const Picture &picture)
{
    return ParallelRows::threadsFor(static_cast<long long>(picture.width()) * picture.height());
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
    uchar *bits = result.bits();
    const qsizetype stride = result.bytesPerLine();
    // Threads take bands of whole source blocks, so each writes its own columns of the result;
    // a block is 256 bytes of a result row, so no two threads share a cache line.
    const int blocks = (h + Block - 1) / Block;
    ParallelRows::run(blocks, threadsFor(picture), [&](int firstBlock, int endBlock) {
        const QRgb *rows[Block];
        for (int by = firstBlock * Block; by < std::min(endBlock * Block, h); by += Block) {
            const int yEnd = std::min(by + Block, h);
            for (int y = by; y < yEnd; ++y)
                rows[y - by] = picture.constRow(y);
            for (int bx = 0; bx < w; bx += Block) {
                const int xEnd = std::min(bx + Block, w);
                for (int x = bx; x < xEnd; ++x) {
                    // Source column x becomes destination row x (clockwise, read bottom-up) or
                    // row w-1-x (counter-clockwise, read top-down).
                    auto *out = reinterpret_cast<QRgb *>(bits + stride * (Clockwise ? x : w - 1 - x));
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
    });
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
    if (result.isEmpty())
        return result;
    const int w = picture.width();
    uchar *bits = result.bits();
    const qsizetype stride = result.bytesPerLine();
    ParallelRows::run(picture.height(), threadsFor(picture), [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const QRgb *in = picture.constRow(y);
            std::reverse_copy(in, in + w, reinterpret_cast<QRgb *>(bits + stride * y));
        }
    });
    return result;
}

Picture flipVertical(const Picture &picture)
{
    if (picture.isEmpty())
        return picture;
    Picture result = blankLike(picture, picture.width(), picture.height(), false);
    if (result.isEmpty())
        return result;
    const int h = picture.height();
    const std::size_t bytes = std::size_t(picture.width()) * sizeof(QRgb);
    uchar *bits = result.bits();
    const qsizetype stride = result.bytesPerLine();
    ParallelRows::run(h, threadsFor(picture), [&](int begin, int end) {
        for (int y = begin; y < end; ++y)
            std::memcpy(bits + stride * (h - 1 - y), picture.constRow(y), bytes);
    });
    return result;
}

} // namespace Imaging
