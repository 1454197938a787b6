#include "platform/imaging/SoftShadow.h"

#include "platform/imaging/AlphaPlane.h"
#include "platform/imaging/GaussianAlphaBlur.h"
#include "platform/imaging/ParallelRows.h"
#include "platform/imaging/RoundHalfEven.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

// The grown canvas is never built as a picture of its own: the alpha plane is produced row by
// row from the source (0 in the margins), blurred horizontally into a plane of the source's
// rows only (the margin rows blur to 0), and the vertical pass writes each shadow row straight
// into the result, with the source pixels laid over it. On large pictures memory is the cost
// that matters, and this touches the least of it.

namespace SoftShadow {

namespace {

// The alpha the shadow sees for one source pixel.
struct AlphaReader {
    bool hasAlpha;
    bool useKey;
    QRgb key;

    std::uint8_t operator()(QRgb pixel) const
    {
        if (useKey && (pixel & 0x00ffffffu) == key)
            return 0;
        return hasAlpha ? static_cast<std::uint8_t>(pixel >> 24) : 255;
    }
};

} // namespace

int growth(double radius, int offsetX, int offsetY)
{
    const long long offset = std::max(std::llabs(offsetX), std::llabs(offsetY));
    const long long blur = radius > 0 ? static_cast<long long>(std::trunc(std::min(5.0 * radius, 1e9))) : 0;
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
    const int margin = grow / 2;
    const int sourceWidth = picture.width();
    const int sourceHeight = picture.height();
    const AlphaReader alphaOf{picture.hasAlpha(), params.transparentColour.has_value(),
                              params.transparentColour.value_or(0) & 0x00ffffffu};
    if (threads <= 0)
        threads = ParallelRows::threadsFor(grownWidth * grownHeight);
    const GaussianKernel kernel = GaussianAlphaBlur::kernel(params.radius);

    // Horizontal pass over the source rows, grown by the margins.
    AlphaPlane across(width, sourceHeight);
    if (across.isEmpty())
        return {};
    ParallelRows::run(sourceHeight, threads, [&](int begin, int end) {
        GaussianAlphaBlur::RowBlur rowBlur(kernel, width);
        std::vector<std::uint8_t> previous(width);
        std::uint8_t *line = rowBlur.line();
        std::memset(line, 0, width);
        for (int y = begin; y < end; ++y) {
            const QRgb *source = picture.constRow(y);
            for (int x = 0; x < sourceWidth; ++x)
                line[margin + x] = alphaOf(source[x]);
            // Rows alike in alpha blur alike; screenshots are full of them.
            if (y > begin && std::memcmp(line, previous.data(), width) == 0) {
                std::memcpy(across.row(y), across.row(y - 1), width);
                continue;
            }
            std::memcpy(previous.data(), line, width);
            rowBlur.blur(across.row(y));
        }
    });

    // The grown plane as rows: the margin rows are all 0.
    const std::vector<std::uint8_t> zeroRow(width, 0);
    std::vector<const std::uint8_t *> rows(height, zeroRow.data());
    for (int y = 0; y < sourceHeight; ++y)
        rows[margin + y] = across.row(y);

    QImage image(width, height, QImage::Format_ARGB32);
    if (image.isNull())
        return {};
    // One bits() call before the threads start: scanLine() bumps a detach counter, which two
    // threads must not do at once.
    uchar *bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const QRgb shadeRgb = shade(params.intensity, params.colour) & 0x00ffffffu;
    const int ox = params.offsetX;
    const int oy = params.offsetY;
    // The shadow at (x, y) is the blurred alpha at (x − ox, y − oy); outside the plane it is 0.
    const int xFrom = std::clamp(ox, 0, width);
    const int xTo = std::clamp(width + ox, 0, width);
    ParallelRows::run(height, threads, [&](int begin, int end) {
        GaussianAlphaBlur::ColumnBlur columnBlur(kernel, width, rows, std::clamp(begin - oy, 0, height - 1));
        std::vector<std::uint8_t> shadow(width);
        for (int y = begin; y < end; ++y) {
            QRgb *target = reinterpret_cast<QRgb *>(bits + stride * y);
            const int sy = y - oy;
            if (sy < 0 || sy >= height) {
                std::fill(target, target + width, shadeRgb);
            } else {
                columnBlur.blurRow(sy, shadow.data());
                std::fill(target, target + xFrom, shadeRgb);
                for (int x = xFrom; x < xTo; ++x)
                    target[x] = shadeRgb | (QRgb(shadow[x - ox]) << 24);
                std::fill(target + xTo, target + width, shadeRgb);
            }
            const int py = y - margin;
            if (py < 0 || py >= sourceHeight)
                continue;
            const QRgb *source = picture.constRow(py);
            QRgb *inside = target + margin;
            for (int x = 0; x < sourceWidth; ++x) {
                const std::uint8_t alpha = alphaOf(source[x]);
                if (alpha != 0)
                    inside[x] = (source[x] & 0x00ffffffu) | (QRgb(alpha) << 24);
            }
        }
    });

    Picture result(image, picture.dpiX(), picture.dpiY());
    return result;
}

} // namespace SoftShadow
