#pragma once

#include "platform/picture/Picture.h"

#include <QPoint>
#include <QRect>
#include <QRgb>

#include <vector>

// Lines the capture overlays draw over the frozen desktop in XOR mode: drawing the same line
// a second time restores the pixels exactly, so marks can be erased without keeping a copy.

// The pen of the rectangle and freehand overlays: RGB(0, 255, 255), which inverts green and blue.
inline constexpr QRgb OverlayXorPen = 0x0000ffff;

// XORs `pen` into the pixels of the line from `from` to `to`, leaving out the end pixel as the
// platform's line drawing does (a line from a point to itself draws nothing). Pixels outside
// the picture are skipped. Returns the bounding rectangle of the line within the picture,
// empty when nothing was touched: the area to repaint.
QRect xorLine(Picture &picture, QPoint from, QPoint to, QRgb pen = OverlayXorPen);

// The full-desktop crosshair through `centre`: a line along row centre.y from the left edge to
// the last column and one along column centre.x from the top edge to the last row, each leaving
// out its end pixel. Returns the two areas to repaint.
std::vector<QRect> xorCrosshair(Picture &picture, QPoint centre, QRgb pen = OverlayXorPen);

// The closed outline anchor → (end.x, anchor.y) → end → (anchor.x, end.y) → anchor, each side
// leaving out its end pixel so that every corner is drawn once. Returns the four areas to repaint.
std::vector<QRect> xorRectangle(Picture &picture, QPoint anchor, QPoint end, QRgb pen = OverlayXorPen);
