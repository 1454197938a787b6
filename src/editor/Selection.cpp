/*
 * Builds selections through three factories and computes their pixels only when asked. shapeRegion
 * turns the stored rectangle or points into a QRegion, and region clips or inverts that against
 * the picture. Transformations return changed copies and leave the original as it was.
 */
#include "editor/Selection.h"

Selection Selection::rectangle(const QRect &rect)
{
    Selection s;
    s.m_shape = Shape::Rectangle;
    // Normalized so that a drag toward the top-left still gives a positive size.
    s.m_rect = rect.normalized();
    return s;
}

Selection Selection::ellipse(const QRect &rect)
{
    Selection s;
    s.m_shape = Shape::Ellipse;
    s.m_rect = rect.normalized();
    return s;
}

Selection Selection::polygon(const QPolygon &points)
{
    Selection s;
    s.m_shape = Shape::Polygon;
    s.m_points = points;
    return s;
}

QRegion Selection::shapeRegion() const
{
    switch (m_shape) {
    case Shape::Rectangle:
        return QRegion(m_rect);
    case Shape::Ellipse:
        return QRegion(m_rect, QRegion::Ellipse);
    case Shape::Polygon:
        if (m_points.size() < 3)
            return QRegion(m_points.boundingRect());
        return QRegion(m_points, Qt::OddEvenFill);
    }
    return QRegion();
}

QRegion Selection::region(const QSize &pictureSize) const
{
    const QRegion picture(QRect(QPoint(0, 0), pictureSize));
    return m_inverted ? picture.subtracted(shapeRegion()) : picture.intersected(shapeRegion());
}

QRect Selection::boundingBox(const QSize &pictureSize) const
{
    // Without inversion, the frame clipped to the picture is enough and no region has to be built.
    // An inverted box depends on what remains after subtraction.
    if (!m_inverted)
        return frame().intersected(QRect(QPoint(0, 0), pictureSize));
    return region(pictureSize).boundingRect();
}

Selection Selection::inverted() const
{
    Selection s = *this;
    s.m_inverted = !m_inverted;
    return s;
}

Selection Selection::translated(const QPoint &offset) const
{
    Selection s = *this;
    s.m_rect.translate(offset);
    s.m_points.translate(offset);
    return s;
}

Selection Selection::withFrame(const QRect &newFrame) const
{
    Selection s = *this;
    const QRect target = newFrame.normalized();
    if (m_shape != Shape::Polygon) {
        s.m_rect = target;
        return s;
    }
    const QRect old = frame();
    // Scaling by (n−1)/(m−1) maps the first and last pixels onto the new edges. For example, old x
    // 10..20 to a target of 0..20 gives sx = 2, and x = 20 lands on 20. A one-pixel-wide frame
    // keeps its offsets.
    const double sx = old.width() > 1 ? double(target.width() - 1) / (old.width() - 1) : 1.0;
    const double sy = old.height() > 1 ? double(target.height() - 1) / (old.height() - 1) : 1.0;
    for (QPoint &p : s.m_points) {
        p = QPoint(target.left() + qRound((p.x() - old.left()) * sx),
                   target.top() + qRound((p.y() - old.top()) * sy));
    }
    return s;
}

bool Selection::operator==(const Selection &other) const
{
    return m_shape == other.m_shape && m_rect == other.m_rect && m_points == other.m_points
           && m_inverted == other.m_inverted;
}
