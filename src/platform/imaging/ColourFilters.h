#pragma once

#include "platform/picture/Picture.h"

#include <QRect>
#include <QRegion>

// Colour changes of whole pixels, limited to an area of the picture (a selection's exact shape
// as a region, or a rectangle). The alpha plane is left as it is.
namespace Imaging {

// g = (21 × R + 71 × G + 8 × B) div 100 in all three channels.
void grayscale(Picture &picture, const QRegion &area);
// 255 − v in each colour channel.
void negative(Picture &picture, const QRegion &area);

// The sepia toning of one pixel: luminance on a 0..99 scale, hue 40° and saturation 40 %
// brought back to RGB, scaled to 0..255 and lifted by 8. White gives (255, 230, 160), black
// (8, 8, 8).
QRgb sepiaPixel(QRgb pixel);
// Sepia over a rectangle (clipped to the picture).
void sepiaTone(Picture &picture, const QRect &area);

// Sets the colour channels of every pixel in the area to `colour` and makes it opaque.
void fillArea(Picture &picture, const QRegion &area, QRgb colour);

} // namespace Imaging
