#pragma once

#include <QColor>

#include <cstdint>

// A colour as the settings files store it: 0x00BBGGRR with red in the low byte. A value with the
// high bit set names a system colour (0x80000000 | index), resolved from the desktop palette.
using TColor = std::uint32_t;

constexpr TColor makeTColor(int red, int green, int blue)
{
    return TColor(red & 0xff) | (TColor(green & 0xff) << 8) | (TColor(blue & 0xff) << 16);
}

constexpr bool isSystemColor(TColor color)
{
    return (color & 0x80000000u) != 0;
}

// The colour to draw with; system colours are taken from the application palette.
QColor toQColor(TColor color);
// A plain RGB colour (alpha is dropped).
TColor fromQColor(const QColor &color);
