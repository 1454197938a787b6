/*
 * Implements the step that turns decoded pixels into a Picture, and the conversions between pixels
 * per metre and dots per inch. A 0 from dpiFromPixelsPerMetre makes finishPicture fall back to the
 * default resolution.
 */
#include "platform/codecs/CodecIo.h"

#include <cmath>

namespace CodecIo {

namespace {

// Resolutions beyond this are taken as garbage in the header rather than a real print size.
constexpr std::int64_t MaxDpi = 1000000;

} // namespace

Picture finishPicture(QImage image, int dpiX, int dpiY)
{
    // One unusable axis resets both axes to the default.
    if (dpiX <= 0 || dpiY <= 0 || dpiX > MaxDpi || dpiY > MaxDpi) {
        dpiX = Picture::DefaultDpi;
        dpiY = Picture::DefaultDpi;
    }
    if (image.format() == QImage::Format_ARGB32) {
        bool allOpaque = true;
        bool allClear = true;
        // The scan stops once the alpha values are known to be neither all 255 nor all 0, as the
        // image then keeps its alpha.
        for (int y = 0; y < image.height() && (allOpaque || allClear); ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const QRgb a = line[x] >> 24;
                allOpaque = allOpaque && a == 0xff;
                allClear = allClear && a == 0;
            }
        }
        if (allOpaque || allClear) {
            for (int y = 0; y < image.height(); ++y) {
                QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x)
                    line[x] |= 0xff000000u;
            }
            image.reinterpretAsFormat(QImage::Format_RGB32);
        }
    }
    return Picture(image, dpiX, dpiY);
}

int dpiFromPixelsPerMetre(std::int64_t pixelsPerMetre)
{
    if (pixelsPerMetre <= 0)
        return 0;
    // There are 0.0254 metres per inch: 3780 pixels per metre gives 96.012, rounded to 96, and 96
    // dpi converts back to 3780.
    const double dpi = std::round(double(pixelsPerMetre) * 0.0254);
    if (dpi < 1 || dpi > double(MaxDpi))
        return 0;
    return int(dpi);
}

std::int64_t pixelsPerMetreFromDpi(int dpi)
{
    return dpi > 0 ? std::int64_t(std::llround(double(dpi) / 0.0254)) : 0;
}

} // namespace CodecIo
