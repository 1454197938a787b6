/*
 * Maps a Selection from picture pixels into view paths through the ViewMapping and paints it.
 * paint darkens the unselected part, strokes the dashed outline and draws the grips. gripEdges
 * tells which edges each rectangle from grips moves.
 */
#include "editor/SelectionPainter.h"

#include <QPainter>

namespace SelectionPainter {

namespace {

QRectF viewRect(const QRect &pixels, const ViewMapping &mapping)
{
    const QPointF a = mapping.pictureToView(QPointF(pixels.left(), pixels.top()));
    // The far corner is right+1, bottom+1, so the rectangle covers whole pixels. An inclusive
    // one-pixel frame therefore spans that pixel's full width in the view.
    const QPointF b = mapping.pictureToView(QPointF(pixels.right() + 1, pixels.bottom() + 1));
    return QRectF(a, b);
}

void strokeAnts(QPainter &painter, const QPainterPath &path, int dashOffset)
{
    // Width 0 makes a cosmetic pen, one device pixel wide at any zoom. The solid white pass under
    // the 4-on, 4-off black dashes shows through their gaps.
    QPen white(Qt::white, 0);
    painter.setPen(white);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    QPen black(Qt::black, 0);
    black.setDashPattern({4, 4});
    black.setDashOffset(dashOffset);
    painter.setPen(black);
    painter.drawPath(path);
}

} // namespace

QPainterPath outline(const Selection &selection, const ViewMapping &mapping)
{
    QPainterPath path;
    switch (selection.shape()) {
    case Selection::Shape::Rectangle:
        path.addRect(viewRect(selection.frame(), mapping));
        break;
    case Selection::Shape::Ellipse:
        path.addEllipse(viewRect(selection.frame(), mapping));
        break;
    case Selection::Shape::Polygon: {
        QPolygonF points;
        points.reserve(selection.points().size());
        for (const QPoint &p : selection.points())
            points << mapping.pictureToView(QPointF(p.x() + 0.5, p.y() + 0.5));
        if (points.size() < 3) {
            path.addRect(viewRect(selection.frame(), mapping));
        } else {
            path.addPolygon(points);
            path.closeSubpath();
        }
        break;
    }
    }
    return path;
}

std::array<QRectF, 8> grips(const QRect &frame, const ViewMapping &mapping)
{
    const QRectF r = viewRect(frame, mapping);
    const QPointF c = r.center();
    const QPointF centres[8] = {r.topLeft(),     QPointF(c.x(), r.top()),    r.topRight(),
                                QPointF(r.right(), c.y()), r.bottomRight(), QPointF(c.x(), r.bottom()),
                                r.bottomLeft(),  QPointF(r.left(), c.y())};
    std::array<QRectF, 8> result;
    for (int i = 0; i < 8; ++i)
        result[std::size_t(i)] = QRectF(centres[i] - QPointF(GripRadius, GripRadius), QSizeF(2 * GripRadius, 2 * GripRadius));
    return result;
}

int gripEdges(int index)
{
    // Grip 0 (top-left) pulls left|top = 3, grip 2 (top-right) pulls right|top = 6, and grip 4
    // (bottom-right) pulls 12. Indexes out of range pull nothing.
    static const int edges[8] = {1 | 2, 2, 4 | 2, 4, 4 | 8, 8, 1 | 8, 1};
    return index >= 0 && index < 8 ? edges[index] : 0;
}

void paint(QPainter &painter, const Selection &selection, const ViewMapping &mapping, int dashOffset, bool showGrips)
{
    const QPainterPath shape = outline(selection, mapping);
    const QRectF pictureRect = viewRect(QRect(QPoint(0, 0), mapping.picture), mapping);
    painter.save();
    painter.setClipRect(pictureRect);
    QPainterPath marked;
    // In an inverted selection the unselected pixels lie inside the shape, so the shape itself is
    // darkened. Otherwise, the picture rectangle plus the shape under OddEvenFill leaves a hole
    // where the selection is.
    if (selection.isInverted()) {
        marked = shape;
    } else {
        marked.addRect(pictureRect);
        marked.addPath(shape);
        marked.setFillRule(Qt::OddEvenFill);
    }
    painter.fillPath(marked, QColor(0, 0, 0, 80));
    strokeAnts(painter, shape, dashOffset);
    painter.restore();
    // Grips are drawn after restore, so they may reach past the picture clip. Polygons and
    // inverted selections get none.
    if (showGrips && selection.shape() != Selection::Shape::Polygon && !selection.isInverted()) {
        painter.save();
        painter.setPen(QPen(Qt::black, 0));
        painter.setBrush(Qt::white);
        for (const QRectF &g : grips(selection.frame(), mapping))
            painter.drawRect(g);
        painter.restore();
    }
}

void paintRubberBand(QPainter &painter, const QRect &box, const ViewMapping &mapping, int dashOffset)
{
    QPainterPath path;
    // Draws only the dashed outline, with no darkening and no clip to the picture.
    path.addRect(viewRect(box, mapping));
    painter.save();
    strokeAnts(painter, path, dashOffset);
    painter.restore();
}

} // namespace SelectionPainter
