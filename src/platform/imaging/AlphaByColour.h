#pragma once

#include "platform/picture/Picture.h"

#include <QRegion>

// Transparency chosen by colour. Both give the picture an alpha plane when it has none (fully
// opaque apart from the pixels they change).
namespace Imaging {

// Sets the alpha of every pixel of the area whose red, green and blue each lie between those of
// `from` and `to` (inclusive). From black to white takes every pixel of the area.
void setAlphaForColourRange(Picture &picture, const QRegion &area, QRgb from, QRgb to, int alpha);

// Makes transparent every pixel whose counterpart in `reference` (same size, alpha ignored) has
// exactly the colour `key`.
void clearAlphaWhereReferenceIs(Picture &picture, const QImage &reference, QRgb key);

// Makes transparent every pixel outside `keep` and every pixel inside it whose colour is exactly
// `key`: what painting the picture through `keep` onto a sheet of the key colour and then
// clearing where that sheet shows the key gives, without the sheet.
void clearAlphaOutsideOrKey(Picture &picture, const QRegion &keep, QRgb key);

} // namespace Imaging
