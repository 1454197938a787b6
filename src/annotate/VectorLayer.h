#pragma once

#include "annotate/DrawingObject.h"
#include "annotate/ObjectItem.h"

#include <QGraphicsScene>

#include <optional>
#include <vector>

class QGraphicsPixmapItem;

// The drawing board's objects over its picture: a scene in picture pixels whose items are the
// objects in z-order (later = on top), with the next-object template, the interaction modes and
// the mouse work of placing, selecting, moving and resizing. It knows nothing of the board's
// pages and controls; the board listens to its signals.
class VectorLayer : public QGraphicsScene {
    Q_OBJECT
public:
    enum class Mode { Select, PutText, PutPolyline, PutLine, PutBox, PutEllipse, PutPicture };

    explicit VectorLayer(QObject *parent = nullptr);

    // The picture the objects lie on; removes no objects.
    void setPicture(const Picture &picture);
    const Picture &picture() const { return m_picture; }

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);

    // Every new object starts as a copy of it.
    DrawingObject &nextObject() { return m_template; }

    int objectCount() const { return int(m_items.size()); }
    ObjectItem *objectAt(int zIndex) const { return m_items[std::size_t(zIndex)]; }
    int zIndexOf(const ObjectItem *item) const;
    // The objects in z-order.
    std::vector<DrawingObject> objects() const;
    // Adds an object on top, as placing it with the mouse would (objectCreated is emitted).
    ObjectItem *addObject(const DrawingObject &object);
    void setObject(ObjectItem *item, const DrawingObject &object);
    void removeObject(ObjectItem *item);
    void clearObjects();
    void bringToFront(ObjectItem *item);
    void sendToBack(ObjectItem *item);

    // The selected objects in the order they were selected; the first of them.
    std::vector<ObjectItem *> selectedObjects() const;
    ObjectItem *firstSelected() const;
    void deselectAll();
    void select(ObjectItem *item);
    // Removes every selected object, the last selected first.
    void deleteSelected();
    // Moves or resizes the selected objects by whole pixels.
    void moveSelected(int dx, int dy);
    void resizeSelected(int dWidth, int dHeight);

    // The picture with every object rendered into it.
    Picture render(bool antiAlias) const;

    // Screen pixels per scene pixel of the view the user works in, for handle hit testing.
    void setViewScale(double scale) { m_viewScale = scale; }

signals:
    void objectCreated(ObjectItem *item);
    void objectSelected();
    // An object was moved, resized or changed through setObject.
    void objectChanged(ObjectItem *item);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    ObjectItem *topObjectAt(QPointF point) const;
    void restack();
    void noteSelected(ObjectItem *item);
    void finishPut(QPoint end);

    Picture m_picture;
    QGraphicsPixmapItem *m_pictureItem = nullptr;
    Mode m_mode = Mode::Select;
    DrawingObject m_template;
    std::vector<ObjectItem *> m_items;
    std::vector<ObjectItem *> m_selectionOrder;
    double m_viewScale = 1;

    // The mouse work under way.
    enum class Drag { None, Put, Move, Resize };
    Drag m_drag = Drag::None;
    QPoint m_pressPoint;
    bool m_moved = false;
    ObjectItem *m_dragItem = nullptr;
    ObjectItem::Handle m_handle = ObjectItem::NoHandle;
    std::vector<std::pair<ObjectItem *, DrawingObject>> m_dragStart;
};
