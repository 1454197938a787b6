#pragma once

#include "platform/picture/Picture.h"

#include <QRegion>

#include <cstdint>

// Hiding what an area of a screenshot shows (text, faces, numbers) before it is shared. Only the
// pixels of the area change; alpha is left as it is.
namespace Imaging {

// Blocks are never smaller than this, so a block covers several characters of screen text.
constexpr int MinimumRedactionBlock = 12;

// The block size for an area: 12 pixels, growing with large areas to a fortieth of the area's
// longer side, so the result stays coarse whatever is covered.
int redactionBlockSize(const QRect &area);

// Pixelation: the area's bounding box is cut into square blocks of `blockSize` (at least 12) from
// its top-left corner; every pixel of the area in a block takes the mean colour of the block's
// area pixels, moved by a noise offset of −8..8 per channel drawn for that block from `seed`.
// The noise defeats the known attack on pixelated text, which renders guessed texts, pixelates
// them the same way and compares the block means: the means no longer match exactly.
void pixelate(Picture &picture, const QRegion &area, int blockSize, std::uint32_t seed);

// Blur-out: the area is pixelated, then blurred with a radius of the block size (at most 24
// pixels), which hides the block edges. The blur alone
// could be partly undone by deconvolution; after pixelation there is nothing finer than a block
// left to recover.
void blurOut(Picture &picture, const QRegion &area, int blockSize, std::uint32_t seed);

// Black-out: every pixel of the area becomes black (alpha kept).
void blackOut(Picture &picture, const QRegion &area);

} // namespace Imaging
