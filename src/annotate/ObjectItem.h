#pragma once

#include "annotate/DrawingObject.h"

#include <QGraphicsItem>
#include <QImage>

// One drawing object on the board's scene, in picture pixels (scene coordinates). It paints the
// object as ObjectRender draws it into the picture, with its shadow, and the selection handles
// while selected; hit testing follows the object's shape, not its bounding box.
class ObjectItem : public QGraphicsItem {
public:
    enum Handle { NoHandle = -1, TopLeft, Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left, LineStart, LineEnd };

    explicit ObjectItem(const DrawingObject &object);

    const DrawingObject &object() const { return m_object; }
    // Replaces the object's fields; the item repaints and recomputes its shadow.
    void setObject(const DrawingObject &object);

    // The handle under a scene point, for a selected item; `tolerance` is in scene pixels.
    Handle handleAt(QPointF scenePoint, double tolerance) const;
    // The object after dragging `handle` from its place at `start` by `delta` (scene pixels).
    static DrawingObject resized(const DrawingObject &start, Handle handle, QPoint delta);

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    std::vector<QPointF> handlePoints() const;
    void refresh();

    DrawingObject m_object;
    QImage m_shadow;
    QPoint m_shadowAt;
    QRectF m_bounds;
};
