/*
 * Blends pixels exactly in integer arithmetic. sourceOver puts one non-premultiplied pixel over
 * another, using divideRounded for round-half-to-even division of colour and alpha. compositeOver
 * grows the base to the union rectangle that compositeSize reports, copies the old base into it
 * and then blends each pixel of the top. flattenOntoWhite removes alpha by compositing onto white,
 * splitting the rows among threads.
 */
#include "platform/imaging/Compositing.h"

#include "platform/imaging/ParallelRows.h"

#include <algorithm>
#include <cstdint>

namespace Compositing {

namespace {

// numerator / denominator rounded to the nearest integer, halves to even (both positive).
std::uint64_t divideRounded(std::uint64_t numerator, std::uint64_t denominator)
{
    std::uint64_t quotient = numerator / denominator;
    const std::uint64_t twiceRest = 2 * (numerator % denominator);
    // For 7 / 2 the quotient is 3 and twice the rest equals the divisor, so odd 3 becomes 4; for 5
    // / 2 the quotient 2 is even and stays.
    if (twiceRest > denominator || (twiceRest == denominator && (quotient & 1)))
        ++quotient;
    return quotient;
}

} // namespace

// Runs over every pixel of large pictures; the AVX2 copy multiplies eight pixels at a time.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void flattenRowOntoWhite(QRgb *line, int width)
{
    for (int x = 0; x < width; ++x)
        line[x] = flattenPixelOntoWhite(line[x]);
}

QRgb sourceOver(QRgb top, QRgb base, int alphaLimit)
{
    // A negative alphaLimit gives 0, so the top pixel has no effect.
    const std::uint64_t as = static_cast<std::uint64_t>(std::clamp(std::min(qAlpha(top), alphaLimit), 0, 255));
    const std::uint64_t ad = static_cast<std::uint64_t>(qAlpha(base));
    // Everything scaled by 255 × 255: out alpha × 65025 = 255·as + (255 − as)·ad.
    const std::uint64_t outAlpha = 255 * as + (255 - as) * ad;
    // Only both alphas being 0 gives this, and the base colour is kept with alpha 0.
    if (outAlpha == 0)
        return base & 0x00ffffffu;
    auto channel = [&](int source, int destination) {
        const std::uint64_t numerator = static_cast<std::uint64_t>(source) * as * 255
                                        + static_cast<std::uint64_t>(destination) * (255 - as) * ad;
        // Half-opaque white (as = 128) over opaque black: outAlpha = 32640 + 127 × 255 = 65025,
        // red = 255 × 128 × 255 / 65025 = 128 and alpha 65025 / 255 = 255.
        return static_cast<int>(std::min<std::uint64_t>(255, divideRounded(numerator, outAlpha)));
    };
    return qRgba(channel(qRed(top), qRed(base)), channel(qGreen(top), qGreen(base)),
                 channel(qBlue(top), qBlue(base)), static_cast<int>(divideRounded(outAlpha, 255)));
}

QSize compositeSize(QSize base, QSize top, QPoint position)
{
    // Working in long long means position plus size cannot overflow int before sizeAllowed rejects
    // it.
    const long long left = std::min<long long>(0, position.x());
    const long long topEdge = std::min<long long>(0, position.y());
    const long long right = std::max<long long>(base.width(), static_cast<long long>(position.x()) + top.width());
    const long long bottom = std::max<long long>(base.height(), static_cast<long long>(position.y()) + top.height());
    if (!Picture::sizeAllowed(right - left, bottom - topEdge))
        return {};
    // Base 100×100 and top 50×50 at (−20, 80) span x −20..100 and y 0..130, giving 120×130.
    return QSize(static_cast<int>(right - left), static_cast<int>(bottom - topEdge));
}

bool compositeOver(Picture &base, const Picture &top, QPoint position, int alphaLimit, QPoint *baseOffset)
{
    if (base.isEmpty())
        return false;
    const QSize size = compositeSize(base.size(), top.size(), position);
    if (size.isEmpty())
        return false;
    // The shift moves the base right and down by however far the top reaches past its left or top
    // edge; it is (20, 0) in the example above.
    const QPoint shift(-std::min(0, position.x()), -std::min(0, position.y()));
    if (baseOffset)
        *baseOffset = shift;

    if (size != base.size()) {
        Picture grown(size.width(), size.height(), true, 0);
        if (grown.isEmpty())
            return false;
        grown.setDpi(base.dpiX(), base.dpiY());
        for (int y = 0; y < base.height(); ++y) {
            const QRgb *source = base.constRow(y);
            QRgb *target = grown.row(y + shift.y()) + shift.x();
            // A base without alpha has its pixels forced opaque so they stay opaque in the ARGB
            // copy.
            if (base.hasAlpha())
                std::copy(source, source + base.width(), target);
            else
                for (int x = 0; x < base.width(); ++x)
                    target[x] = source[x] | 0xff000000u;
        }
        base = std::move(grown);
    } else {
        base.addAlphaPlane();
    }

    const QPoint origin = position + shift;
    const QRect area = QRect(origin, top.size()).intersected(base.rect());
    const bool topHasAlpha = top.hasAlpha();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const QRgb *source = top.constRow(y - origin.y());
        QRgb *target = base.row(y);
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb sourcePixel = source[x - origin.x()];
            // A top without an alpha plane counts as opaque whatever its high byte holds.
            const QRgb pixel = topHasAlpha ? sourcePixel : (sourcePixel | 0xff000000u);
            target[x] = sourceOver(pixel, target[x], alphaLimit);
        }
    }
    return true;
}

void flattenOntoWhite(Picture &picture, int threads)
{
    if (!picture.hasAlpha())
        return;
    QImage &image = picture.mutableImage();
    const int width = image.width();
    // A count of 0 or less lets ParallelRows pick one from the pixel count.
    if (threads <= 0)
        threads = ParallelRows::threadsFor(static_cast<long long>(width) * image.height());
    // Detach once before the bands write, so the threads never race on a shared copy.
    uchar *bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    ParallelRows::run(image.height(), threads, [&](int begin, int end) {
        for (int y = begin; y < end; ++y)
            flattenRowOntoWhite(reinterpret_cast<QRgb *>(bits + stride * y), width);
    });
    // Every pixel now has alpha 255, so the same bits are reinterpreted as RGB32 without a copy.
    image.reinterpretAsFormat(QImage::Format_RGB32);
}

} // namespace Compositing
