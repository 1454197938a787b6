/*
 * Draws each toolbar glyph with QPainter into a transparent 32-pixel square pixmap and turns it
 * into an icon, and builds the three pointer shapes: two are Qt's stock hand cursors and one is a
 * painted pencil. icon() prepares the pixmap and antialiasing, then drawGlyph paints on it. No
 * state is shared between calls, so each call paints a fresh pixmap.
 */
#include "editor/EditorIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace EditorIcons {

namespace {

// Side of every icon pixmap; drawGlyph's coordinates assume a 32x32 canvas, so changing this alone
// leaves the glyphs small or clipped.
constexpr int Size = 32;

// Paints one glyph in 32x32 coordinates. Each case starts from the 2-pixel round-capped ink pen
// and empty brush set here, and changes only its own pen or brush. Because icon() makes a new
// painter per call, those changes never carry over to another glyph. An enum value with no case
// draws nothing and gives a blank icon.
void drawGlyph(QPainter &p, Glyph glyph)
{
    const QColor ink(40, 60, 110);
    const QColor accent(220, 120, 30);
    p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (glyph) {
    case Glyph::Open:
        p.setBrush(QColor(245, 200, 90));
        p.drawPolygon(QPolygon({{3, 9}, {12, 9}, {15, 12}, {29, 12}, {29, 27}, {3, 27}}));
        break;
    case Glyph::Save:
        p.setBrush(QColor(90, 130, 200));
        p.drawRect(4, 4, 24, 24);
        p.setBrush(Qt::white);
        p.drawRect(9, 4, 14, 9);
        p.drawRect(8, 18, 16, 10);
        break;
    case Glyph::Pan:
        p.setBrush(QColor(250, 220, 190));
        p.drawRoundedRect(8, 12, 16, 16, 5, 5);
        // Four fingers: x takes 9, 13, 17 and 21, so the lines stand at 10, 14, 18 and 22 and run
        // from the palm's top edge at 13 up to 5.
        for (int x = 9; x <= 21; x += 4)
            p.drawLine(x + 1, 13, x + 1, 5);
        break;
    case Glyph::Rectangle:
        // The three selection shapes use a dashed pen without round caps, set inside each case.
        p.setPen(QPen(ink, 2, Qt::DashLine));
        p.drawRect(5, 7, 22, 18);
        break;
    case Glyph::Circle:
        p.setPen(QPen(ink, 2, Qt::DashLine));
        p.drawEllipse(4, 6, 24, 20);
        break;
    case Glyph::Freehand: {
        p.setPen(QPen(ink, 2, Qt::DashLine));
        QPainterPath path(QPointF(6, 20));
        path.cubicTo(2, 6, 18, 2, 26, 10);
        path.cubicTo(32, 18, 20, 30, 12, 26);
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    // The three zoom glyphs share the lens and handle. ZoomIn and ZoomOut both get the horizontal
    // bar, ZoomIn adds the vertical bar to make a plus, and ZoomTo gets a small square instead of
    // either bar.
    case Glyph::ZoomIn:
    case Glyph::ZoomOut:
    case Glyph::ZoomTo:
        p.setBrush(QColor(220, 235, 250));
        p.drawEllipse(4, 4, 18, 18);
        // The handle is 4 pixels thick; the pen goes back to 2 pixels for the marks inside the
        // lens.
        p.setPen(QPen(ink, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(20, 20, 28, 28);
        p.setPen(QPen(ink, 2));
        if (glyph != Glyph::ZoomTo)
            p.drawLine(8, 13, 18, 13);
        if (glyph == Glyph::ZoomIn)
            p.drawLine(13, 8, 13, 18);
        if (glyph == Glyph::ZoomTo)
            p.drawRect(9, 9, 8, 8);
        break;
    case Glyph::Crop:
        // Two L shapes offset by 6 pixels form the crossed crop corners.
        p.drawPolyline(QPolygon({{9, 3}, {9, 23}, {29, 23}}));
        p.drawPolyline(QPolygon({{3, 9}, {23, 9}, {23, 29}}));
        break;
    case Glyph::Cut:
        p.drawEllipse(5, 20, 8, 8);
        p.drawEllipse(19, 20, 8, 8);
        p.drawLine(11, 21, 22, 4);
        p.drawLine(21, 21, 10, 4);
        break;
    case Glyph::Copy:
        p.setBrush(Qt::white);
        p.drawRect(4, 4, 15, 19);
        p.drawRect(13, 10, 15, 19);
        break;
    case Glyph::Paste:
        p.setBrush(QColor(200, 160, 110));
        p.drawRect(5, 6, 18, 22);
        p.setBrush(Qt::white);
        p.drawRect(14, 12, 14, 17);
        break;
    case Glyph::Draw:
        p.setPen(QPen(accent, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(6, 26, 24, 8);
        p.setPen(QPen(ink, 2));
        p.drawLine(4, 28, 8, 27);
        break;
    case Glyph::Caption:
        p.setBrush(QColor(250, 240, 170));
        p.drawRect(3, 8, 26, 16);
        p.drawLine(7, 14, 25, 14);
        p.drawLine(7, 19, 19, 19);
        break;
    case Glyph::Edge:
        // The grey square is drawn first with no outline and sits 4 pixels down and right of the
        // white square painted over it, so it shows only as a shadow along two sides.
        p.setBrush(QColor(160, 160, 160));
        p.setPen(Qt::NoPen);
        p.drawRect(8, 8, 21, 21);
        p.setBrush(Qt::white);
        p.setPen(QPen(ink, 2));
        p.drawRect(4, 4, 21, 21);
        break;
    case Glyph::Resize:
        p.drawRect(4, 12, 14, 14);
        p.drawLine(14, 16, 27, 4);
        p.drawPolyline(QPolygon({{20, 4}, {27, 4}, {27, 11}}));
        break;
    case Glyph::Email:
        p.setBrush(Qt::white);
        p.drawRect(3, 8, 26, 17);
        p.drawPolyline(QPolygon({{3, 8}, {16, 18}, {29, 8}}));
        break;
    case Glyph::Print:
        p.setBrush(QColor(210, 210, 210));
        p.drawRect(3, 12, 26, 12);
        p.setBrush(Qt::white);
        p.drawRect(8, 4, 16, 8);
        p.drawRect(8, 20, 16, 9);
        break;
    case Glyph::Close:
        p.setPen(QPen(QColor(190, 40, 40), 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(7, 7, 25, 25);
        p.drawLine(25, 7, 7, 25);
        break;
    }
}

} // namespace

QIcon icon(Glyph glyph)
{
    QPixmap pixmap(Size, Size);
    // A new QPixmap's content is undefined, so without this fill the area around the glyph would
    // not be transparent.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    drawGlyph(p, glyph);
    return QIcon(pixmap);
}

QCursor openHand()
{
    // Qt's stock hand shapes, not painted ones.
    return QCursor(Qt::OpenHandCursor);
}

QCursor closedHand()
{
    return QCursor(Qt::ClosedHandCursor);
}

QCursor freeHand()
{
    // A pencil whose tip is the hot spot.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The wide white stroke under the narrow black one gives the pencil a light edge, so it stays
    // visible on both dark and light pictures.
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(2, 29, 18, 13);
    p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(2, 29, 18, 13);
    // The painter is ended before the pixmap is handed to QCursor.
    p.end();
    return QCursor(pixmap, 1, 30);
}

} // namespace EditorIcons
