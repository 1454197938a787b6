#pragma once

#include "platform/imaging/Progress.h"
#include "platform/picture/Picture.h"

#include <QRegion>

// Colour adjustments of the pixels of an area (a selection's exact shape, or the whole picture's
// rectangle). The alpha plane is left as it is; every result is clamped to 0..255.
namespace Imaging {

// Adds red, green and blue (−255..255) to their channels. Brightness b is the offsets (b, b, b).
void addOffsets(
    Picture &picture, const QRegion &area, int red, int green, int blue, const Progress &progress = {});

// Contrast −100..100 (−100: flat grey 128; 0: unchanged), the widely used correction factor
// F = 259 (C + 255) / (255 (259 − C)) with C = 2.55 × contrast, applied as F (v − 128) + 128.
void adjustContrast(Picture &picture, const QRegion &area, int contrast, const Progress &progress = {});

// Gamma correction per channel, each gamma 0.1..10: v = 255 (v / 255)^(1 / gamma), so gamma
// above 1 lightens the mid-tones, as in GIMP's levels.
void adjustGamma(Picture &picture, const QRegion &area, double red, double green, double blue,
    const Progress &progress = {});

// Hue, saturation and lightness variation, each −100..100, in the HSL model (the hexcone of
// Foley and van Dam). Hue turns by hue × 1.8 degrees; saturation is scaled by 1 + saturation / 100
// (−100 gives grey); lightness moves toward black (L × (1 + l / 100)) or white
// (L + (1 − L) × l / 100), as GIMP's hue-saturation tool does.
void adjustHsl(Picture &picture, const QRegion &area, int hue, int saturation, int lightness,
    const Progress &progress = {});

// One pixel of adjustHsl, alpha kept.
QRgb hslPixel(QRgb pixel, int hue, int saturation, int lightness);

} // namespace Imaging
