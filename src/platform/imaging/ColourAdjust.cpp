/*
 * Applies colour adjustments to the pixels of an area, row span by row span, through
 * AreaRows::change. Offsets, contrast and gamma treat each channel on its own, so each builds a
 * 256-entry table per channel and applyTables looks every pixel up in it. The HSL change cannot
 * split by channel, so each pixel goes through hslPixel behind a cache kept per thread. Every path
 * keeps the source pixel's alpha bits.
 */
#include "platform/imaging/ColourAdjust.h"

#include "platform/imaging/AreaRows.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Imaging {

namespace {

using Table = std::array<std::uint8_t, 256>;

int clampLevel(double v)
{
    // std::lround rounds halves away from zero, and the clamp keeps out-of-range results such as a
    // strong contrast factor within 0..255.
    return std::clamp(int(std::lround(v)), 0, 255);
}

// Pixel changes that treat each channel on its own are a look-up per channel.
void applyTables(Picture &picture, const QRegion &area, const Table &red, const Table &green,
    const Table &blue, const Progress &progress)
{
    // The callback gets a row, the span's left column and its width, and rewrites only that span;
    // the alpha byte is masked through unchanged.
    AreaRows::change(picture, area, progress, [&](int, QRgb *line, int left, int width) {
        for (QRgb *p = line + left; p != line + left + width; ++p)
            *p = (*p & 0xff000000u) | (QRgb(red[qRed(*p)]) << 16) | (QRgb(green[qGreen(*p)]) << 8)
                | blue[qBlue(*p)];
    });
}

// Evaluates `level` once for each of the 256 channel values, so the per-pixel cost of any
// channel-wise change is one look-up.
Table tableOf(auto level)
{
    Table table;
    for (int v = 0; v < 256; ++v)
        table[std::size_t(v)] = std::uint8_t(level(v));
    return table;
}

Table offsetTable(int offset)
{
    // The clamp saturates, so an offset of 255 sends every value to 255 and −255 sends every value
    // to 0.
    return tableOf([offset](int v) { return std::clamp(v + offset, 0, 255); });
}

Table gammaTable(double gamma)
{
    // For gamma 2 and v = 64, 255 × (64 / 255)^0.5 ≈ 127.7, which rounds to 128.
    return tableOf([gamma](int v) { return clampLevel(255.0 * std::pow(v / 255.0, 1.0 / gamma)); });
}

double hueToChannel(double m1, double m2, double hue)
{
    // Wraps the hue into [0, 1), so hues pushed past either end by the shift or the ±1/3 offsets
    // come back around.
    hue -= std::floor(hue);
    if (hue * 6 < 1)
        return m1 + (m2 - m1) * hue * 6;
    if (hue * 2 < 1)
        return m2;
    if (hue * 3 < 2)
        return m1 + (m2 - m1) * (2.0 / 3 - hue) * 6;
    return m1;
}

} // namespace

void addOffsets(Picture &picture, const QRegion &area, int red, int green, int blue, const Progress &progress)
{
    applyTables(picture, area, offsetTable(red), offsetTable(green), offsetTable(blue), progress);
}

void adjustContrast(Picture &picture, const QRegion &area, int contrast, const Progress &progress)
{
    // Contrast 100 gives c = 255 and factor 259 × 510 / (255 × 4) = 129.5; contrast −100 gives c =
    // −255 and factor 0, so every value becomes 128; contrast 0 gives factor 1.
    const double c = 2.55 * std::clamp(contrast, -100, 100);
    const double factor = 259.0 * (c + 255.0) / (255.0 * (259.0 - c));
    const Table table = tableOf([factor](int v) { return clampLevel(factor * (v - 128) + 128); });
    applyTables(picture, area, table, table, table, progress);
}

void adjustGamma(
    Picture &picture, const QRegion &area, double red, double green, double blue, const Progress &progress)
{
    // Clamping keeps 1 / gamma finite, because gamma 0 would divide by zero.
    auto valid = [](double gamma) { return std::clamp(gamma, 0.1, 10.0); };
    applyTables(
        picture, area, gammaTable(valid(red)), gammaTable(valid(green)), gammaTable(valid(blue)), progress);
}

QRgb hslPixel(QRgb pixel, int hue, int saturation, int lightness)
{
    const double r = qRed(pixel) / 255.0, g = qGreen(pixel) / 255.0, b = qBlue(pixel) / 255.0;
    const double high = std::max({r, g, b}), low = std::min({r, g, b});
    double l = (high + low) / 2;
    double s = 0, h = 0;
    const double range = high - low;
    // A grey pixel (range 0) keeps saturation and hue 0, which also avoids dividing by a zero
    // range.
    if (range > 0) {
        s = l <= 0.5 ? range / (high + low) : range / (2 - high - low);
        if (high == r)
            h = (g - b) / range;
        else if (high == g)
            h = 2 + (b - r) / range;
        else
            h = 4 + (r - g) / range;
        h /= 6;
    }
    // With hue clamped to −100..100 the shift is at most half a turn either way; hueToChannel
    // wraps the sum.
    h += hue * 1.8 / 360.0;
    s = std::clamp(s * (1 + saturation / 100.0), 0.0, 1.0);
    // Lightness −100 gives black (l × 0) and 100 gives white (l + (1 − l)).
    l = lightness < 0 ? l * (1 + lightness / 100.0) : l + (1 - l) * lightness / 100.0;
    const double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s;
    const double m1 = 2 * l - m2;
    return qRgba(clampLevel(255 * hueToChannel(m1, m2, h + 1.0 / 3)),
        clampLevel(255 * hueToChannel(m1, m2, h)), clampLevel(255 * hueToChannel(m1, m2, h - 1.0 / 3)),
        qAlpha(pixel));
}

void adjustHsl(
    Picture &picture, const QRegion &area, int hue, int saturation, int lightness, const Progress &progress)
{
    hue = std::clamp(hue, -100, 100);
    saturation = std::clamp(saturation, -100, 100);
    lightness = std::clamp(lightness, -100, 100);
    AreaRows::change(picture, area, progress, [&](int, QRgb *line, int left, int width) {
        // Screenshots hold few distinct colours, so each thread remembers recent conversions in
        // a small table indexed by a hash of the pixel. Every slot starts valid (pixel 0 and its
        // result), so only a change of the parameters refills it.
        struct Cache {
            int hue = 0, saturation = 0, lightness = 0;
            bool filled = false;
            std::array<QRgb, 4096> keys;
            std::array<QRgb, 4096> values;
        };
        thread_local Cache cache;
        if (!cache.filled || cache.hue != hue || cache.saturation != saturation
            || cache.lightness != lightness) {
            cache.keys.fill(0);
            cache.values.fill(hslPixel(0, hue, saturation, lightness));
            cache.hue = hue;
            cache.saturation = saturation;
            cache.lightness = lightness;
            cache.filled = true;
        }
        for (QRgb *p = line + left; p != line + left + width; ++p) {
            // The 32-bit product wraps, and shifting by 20 keeps its top 12 bits, a slot in
            // 0..4095.
            const std::size_t slot = (*p * 2654435761u) >> 20;
            // A hit skips hslPixel; a miss overwrites the slot, so two colours sharing a slot just
            // alternate.
            if (cache.keys[slot] != *p) {
                cache.keys[slot] = *p;
                cache.values[slot] = hslPixel(*p, hue, saturation, lightness);
            }
            *p = cache.values[slot];
        }
    });
}

} // namespace Imaging
