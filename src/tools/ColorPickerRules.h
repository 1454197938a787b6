#pragma once

#include "common/TColor.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// The colour picker's rules, apart from its windows: the colour's texts, the colour fields'
// reading, where the zoom box goes, and the zoom view's picture.

struct ColorTextSet {
    QString red;
    QString green;
    QString blue;
    // The colour as one number, red + 256 × green + 65536 × blue.
    QString dec;
    // RRGGBB in upper-case hexadecimal.
    QString hex;
};
ColorTextSet ColorTexts(TColor color);
QString ColorToHexText(TColor color);

// A red, green or blue field's value: the whole number typed, kept to its low 8 bits (300 is
// 44); text that is no whole number counts as 255.
int colorFieldValue(const QString &text);

// The zoom box: 284 × 314, in the top-left corner of the capture panel's monitor, and in its
// bottom-right corner while the pointer comes near the top-left one (and back).
inline constexpr QSize ZoomBoxSize(284, 314);
struct ZoomBoxPlace {
    QPoint topLeft;
    bool visible = false;
};
struct ZoomBoxMove {
    ZoomBoxPlace place;
    // The box hid for the move, so the overlay repaints where it was.
    bool hidden = false;
};
// The placement for a pointer at `pointer`, the box now at `current`, on `monitor` (all in the
// same coordinates).
ZoomBoxMove placeZoomBox(QPoint pointer, ZoomBoxPlace current, const QRect &monitor);

// The zoom view: the 40 × 30 block of `desktop` around `centre` (the pointer's pixel at column
// 20, row 15) enlarged seven times to 280 × 210, with a crosshair with a gap and a frame around
// the pointer's pixel drawn in XOR with RGB(0, 255, 255). Outside the picture shows black.
inline constexpr QSize ZoomViewSize(280, 210);
inline constexpr int ZoomViewFactor = 7;
QImage renderZoomView(const QImage &desktop, QPoint centre);
