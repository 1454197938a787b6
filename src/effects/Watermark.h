#pragma once

#include "platform/picture/Picture.h"

#include <QPoint>
#include <QSize>
#include <QString>

// Placing a watermark picture over a capture.
namespace Watermark {

// Preset positions 0..6: top left, top centre, top right, centre, bottom left, bottom centre,
// bottom right.
constexpr int BottomRight = 6;

// A position outside 0..6 (a hand-edited settings file) is taken as bottom right, the default.
int normalisedPosition(int position);

// The preset's top-left corner for a watermark of `watermark` size on a canvas of `canvas`
// size, before the user's offset is added (integer division truncates toward zero).
QPoint presetPosition(int position, QSize canvas, QSize watermark);

// The alpha cap for an opacity of 1..10 tenths: (opacity × 255 / 10, rounded).
int opacityLimit(int opacity);

// Reads a watermark file with its transparency (alpha plane or transparent colour); a picture
// without one is opaque. An empty picture when the file is missing or cannot be read.
Picture load(const QString &path);

} // namespace Watermark
