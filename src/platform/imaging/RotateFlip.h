#pragma once

#include "platform/picture/Picture.h"

// Right-angle rotations and mirror images. They move whole pixels, so they are exact and
// lossless: rotating left then right gives back the same picture. Resolution and alpha plane
// follow the picture (a rotation swaps the horizontal and vertical resolution).
namespace Imaging {

Picture rotateLeft(const Picture &picture);  // 90° counter-clockwise
Picture rotateRight(const Picture &picture); // 90° clockwise
Picture flipHorizontal(const Picture &picture); // left to right
Picture flipVertical(const Picture &picture);   // top to bottom

} // namespace Imaging
