#pragma once

#include "platform/picture/Picture.h"

#include <QSize>

namespace Imaging {

enum class Anchor {
    Start, // left or top edges kept together
    Centre, // the picture centred, the half pixel of an odd difference to the end side
    End, // right or bottom edges kept together
};

// Where the old picture's left (or top) edge goes on a canvas side of `newLength`: 0, the
// difference halved and truncated toward zero, or the whole difference. Negative when the
// canvas is smaller, which cuts the picture.
int canvasOffset(int oldLength, int newLength, Anchor anchor);

// A canvas of `size` filled with `fill` (made opaque when the picture has an alpha plane), with
// the picture placed on it by the anchors. Keeps the alpha plane and resolution. Empty when the
// size is empty or exceeds the picture limit.
Picture resizeCanvas(const Picture &picture, QSize size, Anchor horizontal, Anchor vertical, QRgb fill);

} // namespace Imaging
