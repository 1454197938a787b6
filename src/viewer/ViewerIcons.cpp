/*
 * Draws each button glyph with QPainter on a 22-pixel transparent pixmap and returns it as an
 * icon, so no image files are needed. The two zoom glyphs share one magnifier painter. Fit and
 * full screen share one bracket loop that differs only in its inset and in how far out each
 * bracket corner sits.
 */
#include "viewer/ViewerIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace ViewerIcons {

namespace {

void magnifier(QPainter &p, bool plus)
{
    // A filled ring for the glass and a thicker round-capped handle to its lower right. A minus
    // bar runs through the ring's centre at 9.5, 9.5, and the plus adds a vertical bar over the
    // same centre.
    p.setPen(QPen(QColor(40, 60, 110), 2));
    p.setBrush(QColor(230, 240, 255));
    p.drawEllipse(QRectF(3, 3, 13, 13));
    p.setPen(QPen(QColor(40, 60, 110), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(15, 15), QPointF(20, 20));
    p.setPen(QPen(QColor(40, 60, 110), 2));
    p.drawLine(QPointF(6.5, 9.5), QPointF(12.5, 9.5));
    if (plus)
        p.drawLine(QPointF(9.5, 6.5), QPointF(9.5, 12.5));
}

} // namespace

QIcon icon(Glyph glyph)
{
    QPixmap pixmap(22, 22);
    // A new QPixmap's contents are undefined, so it is cleared to transparent before anything is
    // drawn.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(40, 60, 110);
    switch (glyph) {
    case Glyph::ActualSize: {
        QFont font = p.font();
        font.setPixelSize(11);
        font.setBold(true);
        p.setFont(font);
        p.setPen(ink);
        p.drawRect(QRectF(1.5, 3.5, 19, 15));
        p.drawText(QRectF(1, 3, 20, 16), Qt::AlignCenter, QStringLiteral("1:1"));
        break;
    }
    case Glyph::FitToWindow:
    case Glyph::FullScreen: {
        p.setPen(QPen(ink, 1.5));
        p.drawRect(QRectF(2.5, 3.5, 17, 15));
        p.setPen(QPen(ink, 2));
        // Lower-right corner as an example: fit puts the bracket corner at 19.5 − 5.5 = 14 and
        // 18.5 − 5.5 = 13, with arms to 11 and 10. Full screen starts at 15, 14 and moves it 2
        // pixels out to 17, 16, close to the frame's corner at 19.5, 18.5.
        const qreal a = glyph == Glyph::FitToWindow ? 5.5 : 4.5;
        // Four corner brackets pointing inwards (fit) or outwards (full screen).
        for (int cx = 0; cx < 2; ++cx) {
            for (int cy = 0; cy < 2; ++cy) {
                const QPointF corner(cx ? 19.5 - a : 2.5 + a, cy ? 18.5 - a : 3.5 + a);
                const qreal dx = cx ? 1 : -1, dy = cy ? 1 : -1;
                const qreal len = 3;
                if (glyph == Glyph::FitToWindow) {
                    p.drawLine(corner, corner + QPointF(-dx * len, 0));
                    p.drawLine(corner, corner + QPointF(0, -dy * len));
                } else {
                    const QPointF outer = corner + QPointF(dx * 2, dy * 2);
                    p.drawLine(outer, outer + QPointF(-dx * len, 0));
                    p.drawLine(outer, outer + QPointF(0, -dy * len));
                }
            }
        }
        break;
    }
    case Glyph::Overlay: {
        p.setPen(QPen(ink, 1.5));
        p.setBrush(QColor(250, 210, 120));
        p.drawRect(QRectF(2.5, 2.5, 12, 12));
        p.setBrush(QColor(140, 190, 240, 220));
        p.drawRect(QRectF(7.5, 7.5, 12, 12));
        break;
    }
    case Glyph::ZoomIn:
        magnifier(p, true);
        break;
    case Glyph::ZoomOut:
        magnifier(p, false);
        break;
    }
    // The painter has to finish before the pixmap is copied into the icon.
    p.end();
    return QIcon(pixmap);
}

} // namespace ViewerIcons
