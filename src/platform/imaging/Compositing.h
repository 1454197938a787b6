#pragma once

#include "platform/picture/Picture.h"

#include <QPoint>

namespace Compositing {

// One pixel of `top` (alpha capped at alphaLimit) over one pixel of `base`, source-over on
// non-premultiplied values: out alpha = As + (1 − As) × Ad, out colour = (cs × As + cd × (1 − As)
// × Ad) / out alpha, rounded (halves to even) and clamped. Computed exactly in integers.
QRgb sourceOver(QRgb top, QRgb base, int alphaLimit = 255);

// `top` composited over `base` with its top-left corner at `position` (in base coordinates),
// each top pixel's alpha capped at alphaLimit (0..255). The result (ARGB) covers the union of
// both rectangles: a top picture reaching beyond the base enlarges it, to the left and top as
// well; what neither covers is transparent. `baseOffset`, when given, receives where the base's
// origin landed in the result. Returns an empty picture when the union is too large.
Picture compositeOver(const Picture &base, const Picture &top, QPoint position, int alphaLimit,
                      QPoint *baseOffset = nullptr);

// Composites a picture with alpha onto white and drops the alpha plane:
// c' = 255 + floor((c − 255) × a / 256) per channel. A picture without alpha is left as it is.
void flattenOntoWhite(Picture &picture, int threads = 0);

} // namespace Compositing
