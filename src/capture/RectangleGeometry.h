#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

// The geometry of the rectangle capture, apart from any window. Points are desktop pixels.

// The rectangle two corner pixels span, normalised, with both corners inside it: from (100, 50)
// to (300, 200) is 201 × 151 pixels.
QRect selectionRect(QPoint anchor, QPoint end);

// " 201x151 ": the text of the size label beside the rubber band.
QString sizeLabelText(QSize size);

// Top-left of the size label of `textSize` for a band from `anchor` to `end`: 15 pixels beyond
// the end corner, up and to the left when that corner lies strictly left of and above the
// anchor, else down and to the right.
QPoint sizeLabelPosition(QPoint anchor, QPoint end, QSize textSize);

// The read-out under the magnifier: "X , Y=10 , 20    W x H=0 x 0", with the band's size once
// there is one.
QString rectangleReadout(QPoint pointer, std::optional<QSize> bandSize);

// Moves `pointer` by `step` and keeps it on a desktop of `desktopSize` (desktop coordinates).
QPoint nudgePointer(QPoint pointer, QPoint step, QSize desktopSize);
