/*
 * Paints the panel's pictures in code. Every glyph is drawn by `drawGlyph` on a 16 × 16 design
 * grid. `render` scales that grid to the size asked for on a transparent pixmap. `icon` bundles
 * three sizes of a glyph into one QIcon, `programPicture` paints the program glyph at any size,
 * and `withDropDownArrow` widens an icon with an arrow. `destinationIcon` maps a destination code
 * to its glyph. Pen widths and coordinates are in grid units, so they grow with the pixmap.
 */
#include "app/PanelIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace PanelIcons {

namespace {

// A shared palette, so the glyphs use the same ink, frame and paper colours.
const QColor Ink(38, 52, 86);
const QColor Frame(70, 104, 170);
const QColor TitleBlue(62, 118, 214);
const QColor Paper(252, 252, 250);
const QColor Accent(232, 118, 24);
const QColor Green(46, 150, 70);

// Round caps and joins keep short strokes soft at 16 px. The default width is 1.2 grid units.
QPen pen(const QColor &color, qreal width = 1.2)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Paints a window: a framed sheet of paper with a title bar strip in the given colour.
void windowShape(QPainter &p, const QRectF &r, const QColor &title)
{
    p.setPen(pen(Frame));
    p.setBrush(Paper);
    p.drawRoundedRect(r, 1.2, 1.2);
    p.setPen(Qt::NoPen);
    p.setBrush(title);
    // The strip is inset 0.6 on each side, which is half the 1.2 frame pen, so it fills the inside
    // of the frame without covering its outer edge.
    p.drawRect(QRectF(r.left() + 0.6, r.top() + 0.6, r.width() - 1.2, 3));
}

void drawMagnifier(QPainter &p, const QPointF &centre, qreal radius)
{
    p.setPen(pen(Ink, 1.6));
    p.setBrush(QColor(214, 234, 252));
    p.drawEllipse(centre, radius, radius);
    p.setPen(pen(QColor(120, 72, 30), 2.6));
    // 0.72 × √2 ≈ 1.02 radii from the centre, so the handle starts right at the rim and runs 4.2
    // units along the diagonal.
    const QPointF handle = centre + QPointF(radius * 0.72, radius * 0.72);
    p.drawLine(handle, handle + QPointF(4.2, 4.2));
    p.setPen(pen(Qt::white, 1));
    // Arc angles are in sixteenths of a degree: the white highlight starts at 100° and spans 60°
    // on the lens's upper left.
    p.drawArc(QRectF(centre.x() - radius + 1.6, centre.y() - radius + 1.6, radius * 1.2, radius * 1.2), 100 * 16, 60 * 16);
}

// The body is a path with its top-right corner cut from 12.5 to 14.5, plus a shutter, a label and
// a dark notch on top of it.
void drawFloppy(QPainter &p, const QColor &body)
{
    p.setPen(pen(Ink));
    p.setBrush(body);
    QPainterPath disk;
    disk.moveTo(1.5, 1.5);
    disk.lineTo(12.5, 1.5);
    disk.lineTo(14.5, 3.5);
    disk.lineTo(14.5, 14.5);
    disk.lineTo(1.5, 14.5);
    disk.closeSubpath();
    p.drawPath(disk);
    p.setBrush(Paper);
    p.drawRect(QRectF(4, 1.5, 7.5, 4.5));
    p.setBrush(QColor(230, 230, 236));
    p.drawRect(QRectF(3.5, 9, 9, 5.5));
    p.setPen(Qt::NoPen);
    p.setBrush(Ink);
    p.drawRect(QRectF(8.5, 2.5, 1.6, 2.6));
}

void drawGlyph(QPainter &p, Glyph glyph)
{
    switch (glyph) {
    case Glyph::ActiveWindow:
        // The grey window is painted first so that the blue window drawn next covers part of it.
        windowShape(p, QRectF(4.5, 5.5, 10, 8), QColor(150, 160, 176));
        windowShape(p, QRectF(1.5, 2.5, 10, 8.5), TitleBlue);
        break;
    case Glyph::WindowObject:
        windowShape(p, QRectF(1.5, 1.5, 13, 12), TitleBlue);
        // A dotted rectangle inside the window, with an arrow-pointer polygon drawn over it.
        p.setPen(QPen(Accent, 1.2, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(3.5, 6.5, 6, 5));
        p.setPen(pen(Ink, 1));
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({{8.5, 8.5}, {8.5, 15.5}, {10.3, 13.7}, {11.8, 15.8}, {12.9, 15.1}, {11.6, 13}, {14, 12.8}}));
        break;
    case Glyph::Rectangle:
        // A dashed outline with a translucent fill (alpha 170), and a small cross at the lower
        // right.
        p.setPen(QPen(Ink, 1.2, Qt::DashLine));
        p.setBrush(QColor(214, 230, 250, 170));
        p.drawRect(QRectF(2.5, 3.5, 11, 9));
        p.setPen(pen(Accent, 1.4));
        p.drawLine(QPointF(13.5, 10.5), QPointF(13.5, 15.5));
        p.drawLine(QPointF(11, 13), QPointF(16, 13));
        break;
    case Glyph::Freehand: {
        p.setPen(QPen(Ink, 1.2, Qt::DashLine, Qt::RoundCap));
        p.setBrush(QColor(214, 230, 250, 170));
        // Three cubic segments closed back to the start give an irregular outline.
        QPainterPath path(QPointF(3, 9));
        path.cubicTo(1, 3, 9, 0.5, 13, 4);
        path.cubicTo(16, 7, 12, 9, 13, 12);
        path.cubicTo(13.5, 15, 6, 15.5, 4.5, 12.5);
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    case Glyph::FullScreen:
        p.setPen(pen(Ink));
        p.setBrush(QColor(60, 64, 76));
        p.drawRoundedRect(QRectF(1.5, 2.5, 13, 9.5), 1, 1);
        p.setPen(Qt::NoPen);
        {
            // The gradient runs top to bottom in grid coordinates across the screen area painted
            // below.
            QLinearGradient sky(0, 3.5, 0, 11);
            sky.setColorAt(0, QColor(120, 180, 250));
            sky.setColorAt(1, QColor(40, 110, 200));
            p.setBrush(sky);
        }
        // The screen rectangle is inset 1.2 units inside the dark frame.
        p.drawRect(QRectF(2.7, 3.7, 10.6, 7.1));
        p.setPen(pen(Ink));
        p.setBrush(QColor(150, 154, 166));
        p.drawRect(QRectF(6.5, 12, 3, 1.5));
        p.drawLine(QPointF(4.5, 14.5), QPointF(11.5, 14.5));
        break;
    case Glyph::Web:
        p.setPen(pen(Frame));
        p.setBrush(Paper);
        p.drawRect(QRectF(1.5, 0.5, 9.5, 14.5));
        p.setPen(pen(QColor(150, 160, 180), 1));
        // Draws lines at y = 3, 5.5, 8, 10.5 and 13: five lines, because 15.5 is past the limit of
        // 14.
        for (qreal y = 3; y < 14; y += 2.5)
            p.drawLine(QPointF(3, y), QPointF(9.5, y));
        p.setPen(Qt::NoPen);
        p.setBrush(Green);
        // A green triangle with a shaft above it, and a second triangle below, at the page's right
        // edge.
        p.drawPolygon(QPolygonF({{11.5, 8}, {15.8, 8}, {13.65, 11.5}}));
        p.drawRect(QRectF(12.7, 2.5, 1.9, 5.6));
        p.drawPolygon(QPolygonF({{11.5, 11.8}, {15.8, 11.8}, {13.65, 15.3}}));
        break;
    case Glyph::Magnifier:
        drawMagnifier(p, QPointF(6.5, 6.5), 4.8);
        break;
    case Glyph::Picker:
        p.setPen(pen(Ink, 1));
        p.setBrush(QColor(60, 60, 70));
        // A dark circle, a pale tube polygon reaching to the lower left, and a red point at the
        // tube's tip.
        p.drawEllipse(QPointF(12.3, 3.7), 2.6, 2.6);
        p.setBrush(QColor(200, 230, 255));
        p.drawPolygon(QPolygonF({{10.2, 4.3}, {11.7, 5.8}, {4.2, 13.3}, {2.2, 13.8}, {2.7, 11.8}}));
        p.setPen(pen(QColor(220, 40, 40), 2));
        p.drawPoint(QPointF(2.2, 14));
        p.setPen(pen(Ink, 1.6));
        p.drawLine(QPointF(8.8, 3.2), QPointF(12.8, 7.2));
        break;
    case Glyph::ToEditor:
        p.setPen(pen(Frame));
        p.setBrush(Paper);
        p.drawRect(QRectF(1.5, 2.5, 11, 10));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(120, 180, 250));
        p.drawRect(QRectF(2.2, 3.2, 9.6, 5));
        p.setBrush(Green);
        p.drawPolygon(QPolygonF({{2.2, 11.8}, {6, 7}, {9, 10}, {11.8, 8}, {11.8, 11.8}}));
        p.setPen(pen(Ink, 1));
        p.setBrush(QColor(250, 200, 60));
        // A yellow polygon drawn over the picture's lower right corner.
        p.drawPolygon(QPolygonF({{9, 14.5}, {9.6, 12}, {14, 7.6}, {15.6, 9.2}, {11.2, 13.6}}));
        break;
    case Glyph::ToClipboard:
        p.setPen(pen(QColor(120, 76, 30)));
        p.setBrush(QColor(200, 150, 90));
        p.drawRoundedRect(QRectF(2.5, 2.5, 11, 12.5), 1.2, 1.2);
        p.setPen(pen(Frame, 1));
        p.setBrush(Paper);
        p.drawRect(QRectF(4.5, 4.5, 7, 9));
        p.setPen(pen(Ink, 1));
        p.setBrush(QColor(170, 176, 190));
        p.drawRoundedRect(QRectF(5.5, 1, 5, 3), 1, 1);
        p.setPen(pen(QColor(150, 160, 180), 1));
        p.drawLine(QPointF(6, 7), QPointF(10, 7));
        p.drawLine(QPointF(6, 9), QPointF(10, 9));
        p.drawLine(QPointF(6, 11), QPointF(9, 11));
        break;
    case Glyph::ToFile:
        drawFloppy(p, QColor(80, 120, 200));
        break;
    case Glyph::ToAutoSave:
        // The same floppy as the file glyph, in green instead of blue, with a yellow polygon over
        // it.
        drawFloppy(p, QColor(60, 160, 96));
        p.setPen(pen(Ink, 1));
        p.setBrush(QColor(255, 210, 40));
        p.drawPolygon(QPolygonF({{11.5, 6.5}, {8, 11.2}, {10.4, 11.2}, {9.4, 15.5}, {13.6, 10}, {11.2, 10}, {12.6, 6.5}}));
        break;
    case Glyph::ToPrinter:
        p.setPen(pen(Ink));
        p.setBrush(Paper);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(QColor(170, 174, 186));
        p.drawRoundedRect(QRectF(1.5, 5.5, 13, 6.5), 1.2, 1.2);
        p.setBrush(Paper);
        p.drawRect(QRectF(4.5, 10, 7, 5));
        p.setPen(pen(QColor(150, 160, 180), 1));
        p.drawLine(QPointF(5.8, 12), QPointF(10.2, 12));
        p.drawLine(QPointF(5.8, 13.6), QPointF(9, 13.6));
        p.setPen(Qt::NoPen);
        p.setBrush(Green);
        // A small green dot on the printer body.
        p.drawEllipse(QPointF(12.4, 7.6), 0.9, 0.9);
        break;
    case Glyph::Settings: {
        p.setPen(pen(Ink, 1));
        p.setBrush(QColor(170, 176, 190));
        QPainterPath gear;
        const QPointF c(8, 8);
        // Sixteen steps of π/8 that alternate between radius 7 and 5.3 give eight teeth. The −π/16
        // offset centres the first tooth on angle 0 (step 0 runs from −π/16 to +π/16). Each step
        // adds both ends of its arc, so tooth tops and roots are flat.
        for (int i = 0; i < 16; ++i) {
            const qreal angle = i * M_PI / 8 - M_PI / 16;
            const qreal r = (i % 2 == 0) ? 7 : 5.3;
            const QPointF a = c + QPointF(r * std::cos(angle), r * std::sin(angle));
            const QPointF b = c + QPointF(r * std::cos(angle + M_PI / 8), r * std::sin(angle + M_PI / 8));
            if (i == 0)
                gear.moveTo(a);
            else
                gear.lineTo(a);
            gear.lineTo(b);
        }
        gear.closeSubpath();
        // The path's default odd-even fill rule leaves this inner circle unfilled, which makes a
        // hole in the gear.
        gear.addEllipse(c, 2.2, 2.2);
        p.drawPath(gear);
        break;
    }
    case Glyph::OpenFile:
        p.setPen(pen(QColor(150, 100, 20)));
        p.setBrush(QColor(250, 210, 100));
        p.drawPolygon(QPolygonF({{1.5, 3.5}, {6, 3.5}, {7.5, 5}, {13.5, 5}, {13.5, 13.5}, {1.5, 13.5}}));
        p.setBrush(QColor(255, 232, 150));
        p.drawPolygon(QPolygonF({{1.5, 13.5}, {4, 7.5}, {15.5, 7.5}, {13.5, 13.5}}));
        break;
    case Glyph::Help:
        p.setPen(pen(Frame));
        p.setBrush(QColor(70, 130, 220));
        p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
        p.setPen(QPen(Qt::white));
        // The font size is in grid units too, so the "?" grows with the pixmap.
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 8, QFont::Bold));
        p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("?"));
        break;
    case Glyph::About:
        p.setPen(pen(Frame));
        p.setBrush(QColor(70, 130, 220));
        p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(8, 4.8), 1.1, 1.1);
        // A dot above a bar, both in white on the blue circle.
        p.drawRect(QRectF(7, 6.8, 2, 5.6));
        break;
    case Glyph::Exit:
        p.setPen(pen(QColor(180, 40, 40), 2));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case Glyph::Program: {
        QLinearGradient body(0, 1, 0, 15);
        body.setColorAt(0, QColor(92, 150, 236));
        body.setColorAt(1, QColor(24, 72, 170));
        p.setPen(pen(QColor(20, 40, 100), 1));
        p.setBrush(body);
        // A rounded body with a bump on top, two nested circles, and an orange dot at the upper
        // right.
        p.drawRoundedRect(QRectF(0.5, 3.5, 15, 11), 2.5, 2.5);
        p.drawRect(QRectF(4.5, 1.5, 5, 2.5));
        p.setBrush(QColor(235, 240, 250));
        p.drawEllipse(QPointF(8, 9), 4, 4);
        p.setBrush(QColor(40, 52, 80));
        p.drawEllipse(QPointF(8, 9), 2.3, 2.3);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 176, 40));
        p.drawEllipse(QPointF(13, 5.8), 1, 1);
        break;
    }
    }
}

QPixmap render(Glyph glyph, int size)
{
    // A transparent fill lets everything outside the shapes show the background behind the icon.
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Maps the 16-unit grid to the pixmap. For size 48 the factor is 3, so a 1.2 pen becomes 3.6
    // px wide.
    painter.scale(size / 16.0, size / 16.0);
    drawGlyph(painter, glyph);
    return pixmap;
}

} // namespace

QIcon icon(Glyph glyph)
{
    QIcon result;
    // Three sizes, so QIcon can pick the closest one for each use.
    for (int size : {16, 32, 48})
        result.addPixmap(render(glyph, size));
    return result;
}

QPixmap programPicture(int size)
{
    return render(Glyph::Program, size);
}

// A drop-down button's picture: the item's picture with a small arrow beside it.
QIcon withDropDownArrow(const QIcon &icon)
{
    QIcon result;
    for (int scale : {1, 2}) {
        // 24 × 16 at scale 1 and 48 × 32 at scale 2, both with the same layout.
        QPixmap pixmap(24 * scale, 16 * scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // The icon is copied before scaling because its pixmap is already at pixel size. It fills
        // the left 16 units, and the arrow sits in the strip from 18.5 to 23.5.
        painter.drawPixmap(0, 0, icon.pixmap(16 * scale, 16 * scale));
        painter.scale(scale, scale);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(40, 40, 48));
        // A triangle pointing down, 5 units wide and 3 tall.
        painter.drawPolygon(QPolygonF({{18.5, 7}, {23.5, 7}, {21, 10}}));
        result.addPixmap(pixmap);
    }
    return result;
}

QIcon destinationIcon(int destination)
{
    static constexpr Glyph glyphs[] = {Glyph::ToEditor, Glyph::ToClipboard, Glyph::ToFile, Glyph::ToAutoSave,
                                       Glyph::ToPrinter};
    // The glyph order follows codes 0 to 4. Any other code, such as −1 or 7, gets the editor
    // glyph.
    return icon(glyphs[destination >= 0 && destination <= 4 ? destination : 0]);
}

} // namespace PanelIcons
