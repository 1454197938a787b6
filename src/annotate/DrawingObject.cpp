/*
 * Small helpers on a drawing object: moving it, finding the board page that edits it, and keying
 * out a watermark picture's background.
 */
#include "annotate/DrawingObject.h"

#include "platform/imaging/AlphaByColour.h"

void DrawingObject::moveBy(int dx, int dy)
{
    Left += dx;
    Top += dy;
    // A polyline's points are absolute picture pixels, so they must move with the box.
    for (QPoint &point : Points)
        point += QPoint(dx, dy);
}

int pageOfObject(const DrawingObject &object)
{
    switch (object.Kind) {
    case ObjectKind::TextBox:
        return 1;
    case ObjectKind::Polyline:
        return 2;
    case ObjectKind::Line:
        return 3;
    case ObjectKind::Box:
        return object.Highlight ? 8 : (object.BrushSolid ? 5 : 4);
    case ObjectKind::Ellipse:
        return object.BrushSolid ? 7 : 6;
    case ObjectKind::Picture:
        return 9;
    }
    return 0;
}

void removePictureBackground(::Picture &picture)
{
    if (picture.isEmpty() || picture.hasAlpha())
        return;
    // The bottom-right pixel is the key; passing it as both ends of the range makes only that
    // exact colour transparent.
    const QRgb key = picture.constRow(picture.height() - 1)[picture.width() - 1];
    Imaging::setAlphaForColourRange(picture, QRegion(picture.rect()), key, key, 0);
}
