/*
 * Presents one DrawingObject as a selectable scene item. refresh caches the painted bounds and the
 * shadow image at scale 1 each time the object is set, so paint and boundingRect only read the
 * cache. setObject must announce the geometry change before the cached bounds change. shape gives
 * the hit area and handleAt finds a handle. The static resized computes the object a drag would
 * produce, which the caller applies through setObject.
 */
#include "annotate/ObjectItem.h"

#include "annotate/ObjectRender.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>

namespace {

// Thin outlines are hard to hit with the mouse; the hit area is at least this wide.
constexpr double MinimumHitWidth = 8;
constexpr double HandleSize = 7; // screen pixels

QPainterPath stroked(const QPainterPath &path, double width)
{
    QPainterPathStroker stroker;
    // Widths below MinimumHitWidth are widened, so a 1-pixel line can be hit within 4 pixels on
    // each side.
    stroker.setWidth(std::max(width, MinimumHitWidth));
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path);
}

} // namespace

ObjectItem::ObjectItem(const DrawingObject &object) : m_object(object)
{
    setFlag(ItemIsSelectable, true);
    refresh();
}

void ObjectItem::setObject(const DrawingObject &object)
{
    prepareGeometryChange();
    m_object = object;
    refresh();
    update();
}

void ObjectItem::refresh()
{
    // Uses scale 1 because scene coordinates are picture pixels; the view's zoom is applied by the
    // painter.
    m_bounds = ObjectRender::paintedBounds(m_object, 1);
    m_shadow = ObjectRender::shadowImage(m_object, 1, &m_shadowAt);
    // The shadow's image rectangle is merged in, and the box is then padded by 4 × HandleSize = 28
    // scene pixels. A handle reaches 3.5 / zoom scene pixels beyond its point, so this padding
    // holds it down to a zoom of 1/8.
    if (!m_shadow.isNull())
        m_bounds = m_bounds.united(QRectF(m_shadowAt, m_shadow.size()));
    // Room for the handles, which keep their size on screen at any zoom.
    m_bounds.adjust(-HandleSize * 4, -HandleSize * 4, HandleSize * 4, HandleSize * 4);
}

QRectF ObjectItem::boundingRect() const
{
    return m_bounds;
}

QPainterPath ObjectItem::shape() const
{
    const QRectF box = m_object.bounds();
    QPainterPath path;
    switch (m_object.Kind) {
    case ObjectKind::Line: {
        path.moveTo(m_object.Left, m_object.Top);
        path.lineTo(m_object.Left + m_object.Width, m_object.Top + m_object.Height);
        // The line's hit area is its stroke, widened to at least MinimumHitWidth.
        return stroked(path, m_object.PenWidth);
    }
    case ObjectKind::Polyline:
        // An empty stroke gives an empty path, which no click hits.
        if (m_object.Points.isEmpty())
            return path;
        path.moveTo(m_object.Points.front());
        for (const QPoint &point : m_object.Points)
            path.lineTo(point);
        return stroked(path, m_object.PenWidth);
    case ObjectKind::Ellipse:
        path.addEllipse(box);
        // An unfilled ellipse or box is hit only near its outline, on a band twice the pen width
        // (at least 8 pixels) wide, so clicks inside it reach objects beneath. A filled one, or a
        // highlighter box, is hit anywhere inside.
        return m_object.BrushSolid ? path : stroked(path, m_object.PenWidth * 2);
    case ObjectKind::Box:
        path.addRect(box);
        return m_object.BrushSolid || m_object.Highlight ? path : stroked(path, m_object.PenWidth * 2);
    case ObjectKind::TextBox:
    case ObjectKind::Picture:
        path.addRect(box);
        return path;
    }
    return path;
}

std::vector<QPointF> ObjectItem::handlePoints() const
{
    // A line has its two ends as handles. Every other kind has eight, clockwise from the top-left
    // in the order of the Handle values TopLeft..Left, and handleAt relies on that order.
    if (m_object.Kind == ObjectKind::Line)
        return {QPointF(m_object.Left, m_object.Top),
                QPointF(m_object.Left + m_object.Width, m_object.Top + m_object.Height)};
    const QRectF r = m_object.bounds();
    return {r.topLeft(),     QPointF(r.center().x(), r.top()),    r.topRight(),
            QPointF(r.right(), r.center().y()), r.bottomRight(), QPointF(r.center().x(), r.bottom()),
            r.bottomLeft(),  QPointF(r.left(), r.center().y())};
}

ObjectItem::Handle ObjectItem::handleAt(QPointF scenePoint, double tolerance) const
{
    const std::vector<QPointF> points = handlePoints();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const QPointF distance = scenePoint - points[i];
        // The tolerance is a square around each handle, and the first handle in order wins where
        // two overlap. For a line, index 0 or 1 becomes LineStart or LineEnd.
        if (std::abs(distance.x()) <= tolerance && std::abs(distance.y()) <= tolerance)
            return m_object.Kind == ObjectKind::Line ? Handle(LineStart + int(i)) : Handle(i);
    }
    return NoHandle;
}

DrawingObject ObjectItem::resized(const DrawingObject &start, Handle handle, QPoint delta)
{
    DrawingObject result = start;
    // Moving a line's start also shrinks its extent by the same amount, so the end stays put: Left
    // 10, Width 50 dragged by 5 gives Left 15, Width 45, with the end still at 60.
    if (handle == LineStart) {
        result.Left += delta.x();
        result.Top += delta.y();
        result.Width -= delta.x();
        result.Height -= delta.y();
        return result;
    }
    if (handle == LineEnd) {
        result.Width += delta.x();
        result.Height += delta.y();
        return result;
    }
    const QRect box = start.bounds();
    int left = box.left(), top = box.top(), right = box.left() + box.width(), bottom = box.top() + box.height();
    if (handle == TopLeft || handle == Left || handle == BottomLeft)
        left += delta.x();
    if (handle == TopRight || handle == Right || handle == BottomRight)
        right += delta.x();
    if (handle == TopLeft || handle == Top || handle == TopRight)
        top += delta.y();
    if (handle == BottomLeft || handle == Bottom || handle == BottomRight)
        bottom += delta.y();
    // Dragging an edge past the opposite one flips the box instead of giving a negative size, and
    // each side is kept at least 1 pixel.
    const QRect next = QRect(QPoint(std::min(left, right), std::min(top, bottom)),
                             QSize(std::max(1, std::abs(right - left)), std::max(1, std::abs(bottom - top))));
    result.setBounds(next);
    // Skipped for a box of zero width or height, which would divide by zero. Each point keeps its
    // relative place: x 20 in a box from 10 that is 20 wide, stretched to 40 wide, becomes 10 +
    // round(10 × 40 / 20) = 30.
    if (start.Kind == ObjectKind::Polyline && box.width() > 0 && box.height() > 0) {
        // The stroke stretches with its box.
        for (QPoint &point : result.Points)
            point = QPoint(next.left() + int(std::lround(double(point.x() - box.left()) * next.width() / box.width())),
                           next.top() + int(std::lround(double(point.y() - box.top()) * next.height() / box.height())));
    }
    return result;
}

void ObjectItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (!m_shadow.isNull()) {
        painter->save();
        // The shadow fades with the object's opacity.
        painter->setOpacity(m_object.Opacity / 255.0);
        painter->drawImage(m_shadowAt, m_shadow);
        painter->restore();
    }
    painter->save();
    if (m_object.Opacity < 255)
        painter->setOpacity(m_object.Opacity / 255.0);
    ObjectRender::paintObject(*painter, m_object, 1);
    painter->restore();
    if (!isSelected())
        return;
    // m11 is the horizontal zoom; dividing by it keeps the handles HandleSize screen pixels across
    // at every zoom. A scale that is not positive is treated as 1.
    const double scale = painter->worldTransform().m11() > 0 ? painter->worldTransform().m11() : 1;
    const double half = HandleSize / 2 / scale;
    painter->save();
    // Width 0 gives a cosmetic pen, one screen pixel wide at any zoom.
    painter->setPen(QPen(Qt::black, 0));
    painter->setBrush(Qt::white);
    if (m_object.Kind != ObjectKind::Line) {
        painter->setPen(QPen(Qt::black, 0, Qt::DashLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(m_object.bounds()));
        painter->setPen(QPen(Qt::black, 0));
        painter->setBrush(Qt::white);
    }
    for (const QPointF &point : handlePoints())
        painter->drawRect(QRectF(point.x() - half, point.y() - half, 2 * half, 2 * half));
    painter->restore();
}
