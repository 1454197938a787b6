#include "platform/imaging/ColourFilters.h"

#include "platform/imaging/PictureRows.h"

#include <array>

namespace Imaging {

namespace {

template <typename Change>
void forEachSpan(Picture &picture, const QRegion &area, Change change)
{
    PictureRows::changeArea(picture, area, change);
}

int grayOf(QRgb p)
{
    return (21 * qRed(p) + 71 * qGreen(p) + 8 * qBlue(p)) / 100;
}

// The sepia colour of each luminance 0..99, computed once.
const std::array<QRgb, 100> &sepiaTable()
{
    static const std::array<QRgb, 100> table = [] {
        std::array<QRgb, 100> t{};
        // x × 255 / 99 never falls on a half, so rounding up from a half is exact here.
        auto scale = [](int x) { return (x * 255 * 2 + 99) / (2 * 99); };
        auto lift = [](int v) { return v + 8 > 255 ? 255 : v + 8; };
        for (int l = 0; l < 100; ++l) {
            const int r = l;
            const int g = l - (40 * l * 20) / 5940;
            const int b = l - (40 * l) / 99;
            t[l] = qRgb(lift(scale(r)), lift(scale(g)), lift(scale(b)));
        }
        return t;
    }();
    return table;
}

} // namespace

void grayscale(Picture &picture, const QRegion &area)
{
    forEachSpan(picture, area, [](QRgb *p, int n) {
        for (int i = 0; i < n; ++i) {
            const int g = grayOf(p[i]);
            p[i] = qRgba(g, g, g, qAlpha(p[i]));
        }
    });
}

void negative(Picture &picture, const QRegion &area)
{
    forEachSpan(picture, area, [](QRgb *p, int n) {
        for (int i = 0; i < n; ++i)
            p[i] ^= 0x00ffffffu;
    });
}

QRgb sepiaPixel(QRgb pixel)
{
    const int l = (21 * qRed(pixel) + 71 * qGreen(pixel) + 8 * qBlue(pixel)) >> 8;
    return (sepiaTable()[l] & 0x00ffffffu) | (pixel & 0xff000000u);
}

void sepiaTone(Picture &picture, const QRect &area)
{
    const auto &table = sepiaTable();
    forEachSpan(picture, QRegion(area), [&table](QRgb *p, int n) {
        for (int i = 0; i < n; ++i) {
            const QRgb v = p[i];
            const int l = (21 * qRed(v) + 71 * qGreen(v) + 8 * qBlue(v)) >> 8;
            p[i] = (table[l] & 0x00ffffffu) | (v & 0xff000000u);
        }
    });
}

void fillArea(Picture &picture, const QRegion &area, QRgb colour)
{
    const QRgb value = colour | 0xff000000u;
    forEachSpan(picture, area, [value](QRgb *p, int n) {
        for (int i = 0; i < n; ++i)
            p[i] = value;
    });
}

} // namespace Imaging
