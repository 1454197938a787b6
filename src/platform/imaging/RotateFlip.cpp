#include "platform/imaging/RotateFlip.h"

#include "platform/imaging/ParallelRows.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Rotates in blocks so that both the rows read and the rows written stay in the cache; a plain
// column walk over a 20,000-row picture touches a new cache line for every pixel. A block is
// BlockRows source rows by BlockColumns columns: each source row gives one cache line, and each
// result row gets a run of BlockRows pixels, long enough for the processor to stream the writes.
constexpr int BlockRows = 256;
constexpr int BlockColumns = 16;
#if defined(__SSE2__)
constexpr bool UseQuads = true;
#else
constexpr bool UseQuads = false;
#endif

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
    // Threads take bands of whole blocks of source rows, so each writes its own runs of the
    // result's rows; a run is 1 KiB, so no two threads share a cache line.
    const int blocks = (h + BlockRows - 1) / BlockRows;
    ParallelRows::run(blocks, threadsFor(picture), [&](int firstBlock, int endBlock) {
        // Source pixel (x, y) lands at (y, w − 1 − x) counter-clockwise, at (h − 1 − y, x)
        // clockwise.
        auto target = [&](int x, int y) {
            return Clockwise ? reinterpret_cast<QRgb *>(bits + stride * x) + (h - 1 - y)
                             : reinterpret_cast<QRgb *>(bits + stride * (w - 1 - x)) + y;
        };
        for (int by = firstBlock * BlockRows; by < std::min(endBlock * BlockRows, h); by += BlockRows) {
            const int yEnd = std::min(by + BlockRows, h);
            const int yQuads = by + (yEnd - by) / 4 * 4;
            for (int bx = 0; bx < w; bx += BlockColumns) {
                const int xEnd = std::min(bx + BlockColumns, w);
                const int xQuads = bx + (xEnd - bx) / 4 * 4;
#if defined(__SSE2__)
                // Four by four pixels at a time: four loads, a transposition in registers, four
                // stores, where pixel by pixel takes sixteen of each.
                for (int x = bx; x < xQuads; x += 4) {
                    for (int y = by; y < yQuads; y += 4) {
                        __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(picture.constRow(y) + x));
                        __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(picture.constRow(y + 1) + x));
                        __m128i r2 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(picture.constRow(y + 2) + x));
                        __m128i r3 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(picture.constRow(y + 3) + x));
                        const __m128i t0 = _mm_unpacklo_epi32(r0, r1);
                        const __m128i t1 = _mm_unpacklo_epi32(r2, r3);
                        const __m128i t2 = _mm_unpackhi_epi32(r0, r1);
                        const __m128i t3 = _mm_unpackhi_epi32(r2, r3);
                        // Now r<j> is column x + j of rows y .. y + 3.
                        r0 = _mm_unpacklo_epi64(t0, t1);
                        r1 = _mm_unpackhi_epi64(t0, t1);
                        r2 = _mm_unpacklo_epi64(t2, t3);
                        r3 = _mm_unpackhi_epi64(t2, t3);
                        if (Clockwise) {
                            // Rows y .. y + 3 land right to left, ending at h − 1 − y.
                            constexpr int Reverse = _MM_SHUFFLE(0, 1, 2, 3);
                            _mm_storeu_si128(reinterpret_cast<__m128i *>(target(x, y + 3)), _mm_shuffle_epi32(r0, Reverse));
                            _mm_storeu_si128(reinterpret_cast<__m128i *>(target(x + 1, y + 3)), _mm_shuffle_epi32(r1, Reverse));
                            _mm_storeu_si128(reinterpret_cast<__m128i *>(target(x + 2, y + 3)), _mm_shuffle_epi32(r2, Reverse));
                            _mm_storeu_si128(reinterpret_cast<__m128i *>(target(x + 3, y + 3)), _mm_shuffle_epi32(r3, Reverse));
                        } else {
                            _mm_storeu_si128(reinterpret_cast<__m128i *>(target(x, y)), r0);
                            _mm_storeu_si128(reinterpret_cast<__m128i *>(target(x + 1, y)), r1);
                            _mm_storeu_si128(reinterpret_cast<__m128i *>(target(x + 2, y)), r2);
                            _mm_storeu_si128(reinterpret_cast<__m128i *>(target(x + 3, y)), r3);
                        }
                    }
                }
#endif
                // What the quads leave: the last rows of the block (all of it on processors
                // without SSE2).
                for (int x = bx; x < xEnd; ++x) {
                    const int yFrom = UseQuads && x < xQuads ? yQuads : by;
                    for (int y = yFrom; y < yEnd; ++y)
                        *target(x, y) = picture.constRow(y)[x];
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
