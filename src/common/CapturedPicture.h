#pragma once

#include "platform/picture/Picture.h"

#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QRgb>
#include <QSize>
#include <QString>

#include <optional>

// The colour that fills a capture outside its outline when the edge effects will look for that
// area (a drop shadow or a torn edge): RGB(17, 77, 177). Our pictures hold 24-bit colour
// exactly, so it reads back unchanged.
inline constexpr QRgb DefaultEffectsKeyColor = qRgb(17, 77, 177);

// The shape a capture gave its picture: the outline of the window or path it followed and the
// colour it filled the rest of the bounding box with.
struct PictureShape {
    // The outline in the picture's coordinates, as it was cut out.
    QRegion outline;
    // The picture's rectangle when the outline was cut out; effects and the caption bar may have
    // made the picture larger since.
    QRect frame;
    // False when the capture followed no outline (rectangle, full screen) or its outline held
    // nothing of the desktop.
    bool outlineValid = false;
    // What lies outside the outline: the key colour, or white when no effect needs to find it.
    QRgb keyColor = DefaultEffectsKeyColor;

    // The outline still describes a picture of `size`: it is only ever used on a picture of
    // exactly the size it was cut at.
    bool fits(QSize size) const { return outlineValid && !outline.isEmpty() && size == frame.size(); }
};

// What a capture produced, handed on as one value: the picture, its shape and its caption.
struct CapturedPicture {
    Picture picture;
    PictureShape shape;
    // Where the top-left corner of the drawn cursor went in the picture; left as it was when no
    // cursor was drawn.
    QPoint cursorDrawPos;
    // The caption text the user confirmed, possibly empty (the bar then carries its information
    // line alone); none when captions were not asked for or the question was cancelled.
    std::optional<QString> caption;
};
