#pragma once

#include "annotate/TextFormat.h"

#include <QGraphicsTextItem>
#include <QObject>

class ObjectItem;
class QGraphicsSceneMouseEvent;
class VectorLayer;

// The text of a text box while it is edited in place: laid out exactly as ObjectRender lays it
// out, over the box's text area. It reports every key and every move of the edit cursor.
class TextEditItem : public QGraphicsTextItem {
    Q_OBJECT
public:
    using QGraphicsTextItem::QGraphicsTextItem;

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    void keyPressed();
    void cursorMoved();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

private:
    // Emits cursorMoved when `work` moved the cursor or changed the selection.
    template <typename Work> void watchCursor(Work work);
};

// In-place editing of the layer's text boxes. A double-click on a text box in select mode starts
// it; Esc, a click outside the box and endEditing end it, writing the edited text (rich text,
// each character with its own format) back into the object. While editing, the layer's own
// mouse handling stays out of the box, and the object paints its frame only, so the text is
// not drawn twice.
class TextBoxEditor : public QObject, public TextTarget {
    Q_OBJECT
public:
    explicit TextBoxEditor(VectorLayer &layer, QObject *parent = nullptr);
    ~TextBoxEditor() override;

    // Starts editing a text box of the layer with the cursor at the end of its text.
    void beginEditing(ObjectItem *item);
    ObjectItem *editedObject() const { return m_object; }
    TextEditItem *textItem() const { return m_text; }

    bool editing() const override { return m_text != nullptr; }
    TextFormat formatAtCursor() const override;
    void applyFormat(const TextFormat &format, TextChange change) override;
    void endEditing() override;
    void focusText() override;

signals:
    void editingStarted();
    void editingEnded();
    void cursorMoved();
    void keyPressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool sceneMouse(QEvent *event);
    ObjectItem *textBoxAt(QPointF scenePoint) const;

    VectorLayer &m_layer;
    ObjectItem *m_object = nullptr;
    TextEditItem *m_text = nullptr;
    bool m_mouseInText = false;
};
