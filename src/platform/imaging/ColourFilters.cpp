#include "platform/imaging/ColourFilters.h"

#include "platform/imaging/PictureRows.h"

#include <array>
#include <cstdint>

namespace Imaging {

namespace {

template <typename Change>
void forEachSpan(Picture &picture, const QRegion &area, Change change)
{
    PictureRows::changeArea(picture, area, change);
}

// (21 × R + 71 × G + 8 × B) div 100 in plain unsigned arithmetic, which the compiler vectorises:
// for numerators up to 25,500, (v × 5243) >> 19 equals v div 100 exactly. The loop is bound by
// arithmetic rather than memory, so processors with AVX2 get a version that does twice the
// pixels per instruction.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
[[gnu::target_clones("avx2", "default")]]
#endif
void graySpan(QRgb *p, int n)
{
    for (int i = 0; i < n; ++i) {
        const std::uint32_t v = p[i];
        const std::uint32_t sum = 21 * ((v >> 16) & 0xffu) + 71 * ((v >> 8) & 0xffu) + 8 * (v & 0xffu);
        const std::uint32_t g = (sum * 5243u) >> 19;
        p[i] = (v & 0xff000000u) | (g * 0x010101u);
    }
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

// Sepia from the table of luminances; AVX2 looks up eight pixels at a time.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
[[gnu::target_clones("avx2", "default")]]
#endif
void sepiaSpan(const QRgb *table, QRgb *p, int n)
{
    for (int i = 0; i < n; ++i) {
        const std::uint32_t v = p[i];
        const std::uint32_t l = (21 * ((v >> 16) & 0xffu) + 71 * ((v >> 8) & 0xffu) + 8 * (v & 0xffu)) >> 8;
        p[i] = (table[l] & 0x00ffffffu) | (v & 0xff000000u);
    }
}

} // namespace

void grayscale(Picture &picture, const QRegion &area)
{
    forEachSpan(picture, area, graySpan);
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
    const QRgb *table = sepiaTable().data();
    forEachSpan(picture, QRegion(area), [table](QRgb *p, int n) { sepiaSpan(table, p, n); });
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
