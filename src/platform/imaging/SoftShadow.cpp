#include "platform/imaging/SoftShadow.h"

#include "platform/imaging/AlphaPlane.h"
#include "platform/imaging/GaussianAlphaBlur.h"
#include "platform/imaging/ParallelRows.h"
#include "platform/imaging/RoundHalfEven.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace SoftShadow {

int growth(double radius, int offsetX, int offsetY)
{
    const long long offset = std::max(std::llabs(offsetX), std::llabs(offsetY));
    const long long blur = radius > 0 ? static_cast<long long>(std::trunc(5.0 * radius)) : 0;
    return static_cast<int>(std::clamp(2 * offset + blur, 1LL, 1LL << 30));
}

int shadeChannel(int intensity, int channel)
{
    // Intensities above 100 would go below black; they are held at black.
    const std::int64_t value = Imaging::roundHalfEven((25500.0 - 255.0 * intensity) / 100.0) + channel;
    return static_cast<int>(std::clamp<std::int64_t>(value, 0, 255));
}

QRgb shade(int intensity, QRgb colour)
{
    return qRgb(shadeChannel(intensity, qRed(colour)), shadeChannel(intensity, qGreen(colour)),
                shadeChannel(intensity, qBlue(colour)));
}

Picture apply(const Picture &picture, const Params &params, int threads)
{
    if (picture.isEmpty())
        return {};
    const int grow = growth(params.radius, params.offsetX, params.offsetY);
    const long long grownWidth = static_cast<long long>(picture.width()) + grow;
    const long long grownHeight = static_cast<long long>(picture.height()) + grow;
    if (!Picture::sizeAllowed(grownWidth, grownHeight))
        return {};
    const int width = static_cast<int>(grownWidth);
    const int height = static_cast<int>(grownHeight);
    const int left = grow / 2;
    const int top = grow / 2;
    const int sourceWidth = picture.width();
    const int sourceHeight = picture.height();
    const bool sourceHasAlpha = picture.hasAlpha();
    if (threads <= 0)
        threads = ParallelRows::threadsFor(grownWidth * grownHeight);

    AlphaPlane alpha(width, height, 0);
    ParallelRows::run(sourceHeight, threads, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const QRgb *source = picture.constRow(y);
            std::uint8_t *target = alpha.row(y + top) + left;
            if (sourceHasAlpha) {
                for (int x = 0; x < sourceWidth; ++x)
                    target[x] = static_cast<std::uint8_t>(source[x] >> 24);
            } else {
                std::fill(target, target + sourceWidth, std::uint8_t(255));
            }
        }
    });

    GaussianAlphaBlur::blur(alpha, GaussianAlphaBlur::kernel(params.radius), threads);

    Picture result(width, height, true, 0);
    if (result.isEmpty())
        return {};
    result.setDpi(picture.dpiX(), picture.dpiY());
    const QRgb shadeRgb = shade(params.intensity, params.colour) & 0x00ffffffu;
    const int ox = params.offsetX;
    const int oy = params.offsetY;
    // The row pointers come from one bits() call: scanLine() bumps a detach counter, which
    // must not happen from two threads at once.
    uchar *bits = result.mutableImage().bits();
    const qsizetype stride = result.image().bytesPerLine();
    ParallelRows::run(height, threads, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            QRgb *target = reinterpret_cast<QRgb *>(bits + stride * y);
            // The shadow at (x, y) is the blurred alpha at (x − ox, y − oy); outside it is 0.
            const int sy = y - oy;
            const int xFrom = std::clamp(ox, 0, width);
            const int xTo = std::clamp(width + ox, 0, width);
            if (sy < 0 || sy >= height) {
                std::fill(target, target + width, shadeRgb);
            } else {
                const std::uint8_t *shadow = alpha.row(sy);
                std::fill(target, target + xFrom, shadeRgb);
                for (int x = xFrom; x < xTo; ++x)
                    target[x] = shadeRgb | (QRgb(shadow[x - ox]) << 24);
                std::fill(target + xTo, target + width, shadeRgb);
            }
            const int py = y - top;
            if (py < 0 || py >= sourceHeight)
                continue;
            const QRgb *source = picture.constRow(py);
            QRgb *inside = target + left;
            if (sourceHasAlpha) {
                for (int x = 0; x < sourceWidth; ++x) {
                    if ((source[x] >> 24) != 0)
                        inside[x] = source[x];
                }
            } else {
                for (int x = 0; x < sourceWidth; ++x)
                    inside[x] = source[x] | 0xff000000u;
            }
        }
    });
    return result;
}

} // namespace SoftShadow
