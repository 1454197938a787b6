/*
 * Keeps the drawing objects as scene items over a background pixmap, with each object's index in
 * m_items as its z-value. A press chooses the mouse work (placing, resizing through a handle, or
 * moving) from the mode and from hit tests. Each move rebuilds the affected items from the press
 * pixel and the state saved at the press, and the release finishes that work. The selection order
 * is kept in m_selectionOrder beside Qt's own selected flags, and every list that reads it filters
 * by isSelected.
 */
#include "annotate/VectorLayer.h"

#include "annotate/ObjectRender.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsSceneMouseEvent>
#include <QPolygon>

#include <algorithm>

namespace {

// A press and release this close together (in picture pixels) is a click.
constexpr int ClickDistance = 2;
// How far from a handle (in screen pixels) a press still takes it.
constexpr double HandleReach = 5;

ObjectKind kindOf(VectorLayer::Mode mode)
{
    switch (mode) {
    case VectorLayer::Mode::PutText:
        return ObjectKind::TextBox;
    case VectorLayer::Mode::PutPolyline:
        return ObjectKind::Polyline;
    case VectorLayer::Mode::PutLine:
        return ObjectKind::Line;
    case VectorLayer::Mode::PutEllipse:
        return ObjectKind::Ellipse;
    case VectorLayer::Mode::PutPicture:
        return ObjectKind::Picture;
    case VectorLayer::Mode::Select:
    case VectorLayer::Mode::PutBox:
        break;
    }
    // Select has no kind of its own and falls to Box.
    return ObjectKind::Box;
}

// The box a drag from `a` to `b` spans: the two points are its corners, so its size is their
// distance.
QRect spanned(QPoint a, QPoint b)
{
    // For example, a = (10, 20) and b = (4, 25) give x 4, y 20, width 6 and height 5.
    return QRect(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(b.x() - a.x()), std::abs(b.y() - a.y()));
}

QPoint pixelAt(QPointF scenePoint)
{
    // floor rather than truncation, so -0.5 lands in pixel -1 and not in pixel 0.
    return QPoint(int(std::floor(scenePoint.x())), int(std::floor(scenePoint.y())));
}

} // namespace

VectorLayer::VectorLayer(QObject *parent) : QGraphicsScene(parent)
{
    m_pictureItem = addPixmap(QPixmap());
    // Below every object, whose z-values start at 0.
    m_pictureItem->setZValue(-1);
    m_pictureItem->setTransformationMode(Qt::SmoothTransformation);
    m_template.Shadow = {false, 4, 5, 5, 80};
}

void VectorLayer::setPicture(const Picture &picture)
{
    m_picture = picture;
    m_pictureItem->setPixmap(QPixmap::fromImage(picture.image()));
    setSceneRect(QRectF(picture.rect()));
}

void VectorLayer::setMode(Mode mode)
{
    m_mode = mode;
    m_drag = Drag::None;
}

int VectorLayer::zIndexOf(const ObjectItem *item) const
{
    const auto found = std::find(m_items.begin(), m_items.end(), item);
    // -1 tells callers that the item is no longer in the layer.
    return found == m_items.end() ? -1 : int(found - m_items.begin());
}

std::vector<DrawingObject> VectorLayer::objects() const
{
    std::vector<DrawingObject> result;
    result.reserve(m_items.size());
    for (const ObjectItem *item : m_items)
        result.push_back(item->object());
    return result;
}

ObjectItem *VectorLayer::addObject(const DrawingObject &object)
{
    auto *item = new ObjectItem(object);
    addItem(item);
    m_items.push_back(item);
    restack();
    emit objectCreated(item);
    return item;
}

void VectorLayer::setObject(ObjectItem *item, const DrawingObject &object)
{
    item->setObject(object);
    emit objectChanged(item);
}

void VectorLayer::removeObject(ObjectItem *item)
{
    std::erase(m_items, item);
    std::erase(m_selectionOrder, item);
    // Ends any drag in which the item takes part, so later moves and releases never touch the
    // deleted item.
    if (m_dragItem == item || std::any_of(m_dragStart.begin(), m_dragStart.end(),
                                          [item](const auto &start) { return start.first == item; })) {
        m_drag = Drag::None;
        m_dragItem = nullptr;
        m_dragStart.clear();
    }
    removeItem(item);
    delete item;
    // Closes the gap the item left, so z-values stay equal to indices.
    restack();
}

void VectorLayer::clearObjects()
{
    // Each removeObject erases one item, so the loop ends.
    while (!m_items.empty())
        removeObject(m_items.back());
}

void VectorLayer::bringToFront(ObjectItem *item)
{
    std::erase(m_items, item);
    m_items.push_back(item);
    restack();
}

void VectorLayer::sendToBack(ObjectItem *item)
{
    std::erase(m_items, item);
    m_items.insert(m_items.begin(), item);
    restack();
}

void VectorLayer::restack()
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        m_items[i]->setZValue(double(i));
}

std::vector<ObjectItem *> VectorLayer::selectedObjects() const
{
    std::vector<ObjectItem *> result;
    // Toggling an object off with a modifier leaves it in m_selectionOrder, so the isSelected test
    // drops it here.
    for (ObjectItem *item : m_selectionOrder)
        if (item->isSelected())
            result.push_back(item);
    return result;
}

ObjectItem *VectorLayer::firstSelected() const
{
    const std::vector<ObjectItem *> selected = selectedObjects();
    return selected.empty() ? nullptr : selected.front();
}

void VectorLayer::deselectAll()
{
    for (ObjectItem *item : m_items)
        item->setSelected(false);
    m_selectionOrder.clear();
}

void VectorLayer::select(ObjectItem *item)
{
    item->setSelected(true);
    noteSelected(item);
}

void VectorLayer::noteSelected(ObjectItem *item)
{
    // Re-selecting an object moves it to the end of the order.
    std::erase(m_selectionOrder, item);
    m_selectionOrder.push_back(item);
    emit objectSelected();
}

void VectorLayer::deleteSelected()
{
    std::vector<ObjectItem *> selected = selectedObjects();
    // Reversed, so the last selected object goes first.
    std::reverse(selected.begin(), selected.end());
    for (ObjectItem *item : selected)
        removeObject(item);
}

void VectorLayer::moveSelected(int dx, int dy)
{
    for (ObjectItem *item : selectedObjects()) {
        DrawingObject moved = item->object();
        moved.moveBy(dx, dy);
        setObject(item, moved);
    }
}

void VectorLayer::resizeSelected(int dWidth, int dHeight)
{
    for (ObjectItem *item : selectedObjects()) {
        // A line is resized by its end point and any other kind by its bottom-right corner, with
        // the deltas passed as the handle's offset.
        const ObjectItem::Handle handle =
            item->object().Kind == ObjectKind::Line ? ObjectItem::LineEnd : ObjectItem::BottomRight;
        setObject(item, ObjectItem::resized(item->object(), handle, QPoint(dWidth, dHeight)));
    }
}

Picture VectorLayer::render(bool antiAlias) const
{
    const std::vector<DrawingObject> all = objects();
    return ObjectRender::renderObjects(m_picture, all, antiAlias);
}

ObjectItem *VectorLayer::topObjectAt(QPointF point) const
{
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
        if ((*it)->shape().contains(point))
            return *it;
    return nullptr;
}

void VectorLayer::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    const QPointF point = event->scenePos();
    m_pressPoint = pixelAt(point);
    m_moved = false;
    m_drag = Drag::None;
    event->accept();
    if (m_mode != Mode::Select) {
        if (event->button() != Qt::LeftButton)
            return;
        DrawingObject object = m_template;
        object.Kind = kindOf(m_mode);
        object.Left = m_pressPoint.x();
        object.Top = m_pressPoint.y();
        object.Width = object.Height = 0;
        object.Points = {m_pressPoint};
        m_dragItem = new ObjectItem(object);
        // The preview item stands just above every object but stays out of m_items, so objects()
        // and the selection never see it.
        m_dragItem->setZValue(double(m_items.size()));
        addItem(m_dragItem);
        m_drag = Drag::Put;
        return;
    }
    // Converts to scene pixels: 5 screen pixels at a scale of 2.5 give a reach of 2.
    const double reach = HandleReach / m_viewScale;
    if (event->button() == Qt::LeftButton)
        for (ObjectItem *item : selectedObjects()) {
            const ObjectItem::Handle handle = item->handleAt(point, reach);
            if (handle != ObjectItem::NoHandle) {
                m_drag = Drag::Resize;
                m_dragItem = item;
                m_handle = handle;
                m_dragStart = {{item, item->object()}};
                return;
            }
        }
    ObjectItem *hit = topObjectAt(point);
    if (!hit) {
        deselectAll();
        emit objectSelected();
        return;
    }
    // A plain press on an object that is already selected keeps the whole selection, so that
    // several objects can be dragged together.
    if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) {
        hit->setSelected(!hit->isSelected());
        if (hit->isSelected())
            noteSelected(hit);
        else
            emit objectSelected();
    } else if (!hit->isSelected()) {
        deselectAll();
        select(hit);
    }
    // Other buttons select but never start a drag.
    if (event->button() != Qt::LeftButton)
        return;
    m_drag = Drag::Move;
    m_dragStart.clear();
    // Snapshots are taken at the press; each move applies the full delta to them, so the steps do
    // not add up.
    for (ObjectItem *item : selectedObjects())
        m_dragStart.emplace_back(item, item->object());
}

void VectorLayer::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_drag == Drag::None) {
        event->ignore();
        return;
    }
    const QPoint point = pixelAt(event->scenePos());
    const QPoint delta = point - m_pressPoint;
    // The larger axis decides: a delta of (3, 1) exceeds 2 and makes the press a drag. Once set,
    // m_moved stays set until the next press.
    if (std::max(std::abs(delta.x()), std::abs(delta.y())) > ClickDistance)
        m_moved = true;
    switch (m_drag) {
    case Drag::Put: {
        DrawingObject object = m_dragItem->object();
        if (object.Kind == ObjectKind::Polyline) {
            // Skips repeated points while the mouse stays in one pixel.
            if (object.Points.back() != point)
                object.Points.push_back(point);
            object.setBounds(QPolygon(object.Points).boundingRect());
        } else if (object.Kind == ObjectKind::Line) {
            // A line keeps a signed offset from its start: a drag from (10, 10) to (4, 15) gives
            // width -6 and height 5.
            object.Width = delta.x();
            object.Height = delta.y();
        } else {
            object.setBounds(spanned(m_pressPoint, point));
        }
        m_dragItem->setObject(object);
        break;
    }
    case Drag::Move:
        for (auto &[item, start] : m_dragStart) {
            DrawingObject moved = start;
            moved.moveBy(delta.x(), delta.y());
            item->setObject(moved);
        }
        break;
    case Drag::Resize:
        // Resizes from the snapshot taken at the press, by the total delta.
        m_dragItem->setObject(ObjectItem::resized(m_dragStart.front().second, m_handle, delta));
        break;
    case Drag::None:
        break;
    }
}

void VectorLayer::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    const Drag drag = m_drag;
    // Reset before the work is finished, so the drag state never outlives the release.
    m_drag = Drag::None;
    event->accept();
    if (drag == Drag::Put) {
        finishPut(pixelAt(event->scenePos()));
        return;
    }
    // objectChanged comes only when the mouse went further than ClickDistance.
    if ((drag == Drag::Move || drag == Drag::Resize) && m_moved)
        for (auto &[item, start] : m_dragStart)
            emit objectChanged(item);
    m_dragStart.clear();
    m_dragItem = nullptr;
}

void VectorLayer::finishPut(QPoint end)
{
    ObjectItem *item = m_dragItem;
    m_dragItem = nullptr;
    DrawingObject object = item->object();
    // The preview is deleted and addObject makes the real item, which joins m_items and emits
    // objectCreated.
    removeItem(item);
    delete item;
    if (object.Kind == ObjectKind::Polyline) {
        object.setBounds(QPolygon(object.Points).boundingRect());
    } else if (!m_moved) {
        // A click places the template's size.
        object.Left = m_pressPoint.x();
        object.Top = m_pressPoint.y();
        object.Width = m_template.Width;
        object.Height = m_template.Height;
    } else if (object.Kind == ObjectKind::Line) {
        object.Width = end.x() - m_pressPoint.x();
        object.Height = end.y() - m_pressPoint.y();
    } else {
        object.setBounds(spanned(m_pressPoint, end));
    }
    // Only polylines keep their points.
    object.Points = object.Kind == ObjectKind::Polyline ? object.Points : QVector<QPoint>();
    addObject(object);
}
