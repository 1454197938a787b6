#pragma once

#include "platform/picture/Picture.h"

#include <QPoint>
#include <QSize>

namespace Compositing {

// One pixel of `top` (alpha capped at alphaLimit) over one pixel of `base`, source-over on
// non-premultiplied values: out alpha = As + (1 − As) × Ad, out colour = (cs × As + cd × (1 − As)
// × Ad) / out alpha, rounded (halves to even) and clamped. Computed exactly in integers.
QRgb sourceOver(QRgb top, QRgb base, int alphaLimit = 255);

// Composites `top` over `base` with its top-left corner at `position` (in base coordinates),
// each top pixel's alpha capped at alphaLimit (0..255). The base becomes ARGB and covers the
// union of both rectangles: a top picture reaching beyond the base enlarges it, to the left and
// top as well; what neither covers is transparent. `baseOffset`, when given, receives where the
// base's origin landed. Returns false, with the base untouched, when the union is too large.
bool compositeOver(Picture &base, const Picture &top, QPoint position, int alphaLimit,
                   QPoint *baseOffset = nullptr);

// The size compositeOver would give, or an empty size when it would be too large.
QSize compositeSize(QSize base, QSize top, QPoint position);

// Composites a picture with alpha onto white and drops the alpha plane:
// c' = 255 + floor((c − 255) × a / 256) per channel. A picture without alpha is left as it is.
void flattenOntoWhite(Picture &picture, int threads = 0);
// The same over one row of ARGB pixels, in place.
void flattenRowOntoWhite(QRgb *line, int width);

// The same for one pixel. 255 − ceil((255 − c) · a / 256) = 255 + floor((c − 255) · a / 256);
// branch-free, so that loops over it vectorise.
inline QRgb flattenPixelOntoWhite(QRgb pixel)
{
    const QRgb a = pixel >> 24;
    const QRgb r = 255 - (((255 - ((pixel >> 16) & 0xff)) * a + 255) >> 8);
    const QRgb g = 255 - (((255 - ((pixel >> 8) & 0xff)) * a + 255) >> 8);
    const QRgb b = 255 - (((255 - (pixel & 0xff)) * a + 255) >> 8);
    return 0xff000000u | (r << 16) | (g << 8) | b;
}

} // namespace Compositing
