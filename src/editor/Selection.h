#pragma once

#include <QPolygon>
#include <QRect>
#include <QRegion>
#include <QSize>

// The one selection of a picture, in picture pixels: a rectangle, an ellipse inside a rectangle,
// or a freehand polygon, possibly inverted. Zooming and scrolling never change it. The region it
// covers is computed on demand and always clipped to the picture.
class Selection {
public:
    enum class Shape { Rectangle, Ellipse, Polygon };

    static Selection rectangle(const QRect &rect);
    static Selection ellipse(const QRect &rect);
    static Selection polygon(const QPolygon &points);

    Shape shape() const { return m_shape; }
    // The rectangle of a rectangle or ellipse; the polygon's bounds for a polygon.
    QRect frame() const { return m_shape == Shape::Polygon ? m_points.boundingRect() : m_rect; }
    const QPolygon &points() const { return m_points; }
    bool isInverted() const { return m_inverted; }

    // Number of points of a freehand selection (0 for the other shapes).
    int pointCount() const { return m_shape == Shape::Polygon ? int(m_points.size()) : 0; }

    // The selected pixels of a picture of the given size.
    QRegion region(const QSize &pictureSize) const;
    // SelX1, SelY1 (topLeft) to SelX2, SelY2 (bottomRight), inclusive; empty when nothing of the
    // picture is selected.
    QRect boundingBox(const QSize &pictureSize) const;
    bool isEmptyOn(const QSize &pictureSize) const { return boundingBox(pictureSize).isEmpty(); }

    // Everything of the picture that was not selected.
    Selection inverted() const;
    Selection translated(const QPoint &offset) const;
    // The same shape stretched to a new frame (for resizing with the mouse).
    Selection withFrame(const QRect &frame) const;

    bool operator==(const Selection &other) const;

private:
    QRegion shapeRegion() const;

    Shape m_shape = Shape::Rectangle;
    QRect m_rect;
    QPolygon m_points;
    bool m_inverted = false;
};
