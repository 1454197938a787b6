#include "platform/imaging/ColourFilters.h"

#include "platform/imaging/PictureRows.h"

#include <algorithm>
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

// (a × b) >> 16 for 16-bit values: one instruction per eight or sixteen pixels once vectorised.
inline std::uint16_t multiplyHigh(std::uint16_t a, std::uint16_t b)
{
    return static_cast<std::uint16_t>((std::uint32_t(a) * b) >> 16);
}

// The sepia table's formulas worked out per pixel, in 16-bit arithmetic the compiler vectorises
// (a table lookup per pixel does not, and 32-bit multiplies made this loop bound by them): for
// luminances up to 99, (l × 8832) >> 16 is 40 × l × 20 div 5940, (l × 26480) >> 16 is
// 40 × l div 99, and ((x × 510 + 99) × 331) >> 16 is the scaling to 0..255; every intermediate
// value fits in 16 bits. A test holds it to the table for every colour.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
[[gnu::target_clones("avx2", "default")]]
#endif
void sepiaSpan(QRgb *p, int n)
{
    auto scaleAndLift = [](std::uint16_t x) {
        const auto scaled
            = static_cast<std::uint16_t>(multiplyHigh(static_cast<std::uint16_t>(x * 510u + 99u), 331) + 8);
        return std::min<std::uint16_t>(scaled, 255);
    };
    for (int i = 0; i < n; ++i) {
        const std::uint32_t v = p[i];
        const std::uint16_t red = (v >> 16) & 0xffu;
        const std::uint16_t green = (v >> 8) & 0xffu;
        const std::uint16_t blue = v & 0xffu;
        const auto l
            = static_cast<std::uint16_t>(static_cast<std::uint16_t>(21 * red + 71 * green + 8 * blue) >> 8);
        const std::uint32_t r = scaleAndLift(l);
        const std::uint32_t g = scaleAndLift(static_cast<std::uint16_t>(l - multiplyHigh(l, 8832)));
        const std::uint32_t b = scaleAndLift(static_cast<std::uint16_t>(l - multiplyHigh(l, 26480)));
        p[i] = (v & 0xff000000u) | (r << 16) | (g << 8) | b;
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
    forEachSpan(picture, QRegion(area), sepiaSpan);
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
