#include "annotate/TextBoxEditor.h"

#include "annotate/ObjectRender.h"
#include "annotate/VectorLayer.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QStyleOptionGraphicsItem>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

namespace {

// Above every object, whatever their z-values.
constexpr double EditZValue = 1e9;

} // namespace

template <typename Work> void TextEditItem::watchCursor(Work work)
{
    const QTextCursor before = textCursor();
    work();
    const QTextCursor after = textCursor();
    if (before.position() != after.position() || before.anchor() != after.anchor())
        emit cursorMoved();
}

void TextEditItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    // The box's own selection frame marks it; the item's dashed focus frame would be a second one.
    QStyleOptionGraphicsItem plain = *option;
    plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    QGraphicsTextItem::paint(painter, &plain, widget);
}

void TextEditItem::keyPressEvent(QKeyEvent *event)
{
    watchCursor([&] { QGraphicsTextItem::keyPressEvent(event); });
    // Keys typed here belong to the text, never to the board around it.
    event->accept();
    emit keyPressed();
}

void TextEditItem::inputMethodEvent(QInputMethodEvent *event)
{
    watchCursor([&] { QGraphicsTextItem::inputMethodEvent(event); });
}

void TextEditItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    watchCursor([&] { QGraphicsTextItem::mousePressEvent(event); });
}

void TextEditItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    watchCursor([&] { QGraphicsTextItem::mouseMoveEvent(event); });
}

void TextEditItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    watchCursor([&] { QGraphicsTextItem::mouseReleaseEvent(event); });
}

void TextEditItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    watchCursor([&] { QGraphicsTextItem::mouseDoubleClickEvent(event); });
}

TextBoxEditor::TextBoxEditor(VectorLayer &layer, QObject *parent) : QObject(parent), m_layer(layer)
{
    m_layer.installEventFilter(this);
}

// The layer may be gone already (the board destroys it before its child objects); Qt drops the
// filter of a destroyed object by itself.
TextBoxEditor::~TextBoxEditor() = default;

void TextBoxEditor::beginEditing(ObjectItem *item)
{
    endEditing();
    if (!item || item->object().Kind != ObjectKind::TextBox || m_layer.zIndexOf(item) < 0)
        return;
    DrawingObject object = item->object();
    // The same document the picture is rendered from, so the text does not move when editing
    // starts or ends.
    std::unique_ptr<QTextDocument> document = ObjectRender::textDocument(object);
    m_text = new TextEditItem;
    document->setParent(m_text);
    m_text->setDocument(document.release());
    m_text->setDefaultTextColor(toQColor(object.Font.Color));
    m_text->setTextInteractionFlags(Qt::TextEditorInteraction);
    m_text->setPos(ObjectRender::textArea(object).topLeft());
    m_text->setZValue(EditZValue);
    m_layer.addItem(m_text);
    m_object = item;
    object.Text = RichText();
    m_layer.setObject(item, object);
    connect(m_text, &TextEditItem::keyPressed, this, &TextBoxEditor::keyPressed);
    connect(m_text, &TextEditItem::cursorMoved, this, &TextBoxEditor::cursorMoved);
    QTextCursor cursor = m_text->textCursor();
    cursor.movePosition(QTextCursor::End);
    m_text->setTextCursor(cursor);
    m_layer.deselectAll();
    m_layer.select(item);
    focusText();
    emit editingStarted();
}

TextFormat TextBoxEditor::formatAtCursor() const
{
    if (!m_text)
        return {};
    return TextFormats::formatAt(m_text->textCursor(), m_object->object().Font.Color);
}

void TextBoxEditor::applyFormat(const TextFormat &format, TextChange change)
{
    if (!m_text)
        return;
    QTextCursor cursor = m_text->textCursor();
    TextFormats::apply(cursor, format, change);
    m_text->setTextCursor(cursor);
}

void TextBoxEditor::endEditing()
{
    if (!m_text)
        return;
    TextEditItem *text = m_text;
    m_text = nullptr;
    m_mouseInText = false;
    const QTextDocument *document = text->document();
    // Through HTML, which keeps every character's format and each paragraph's alignment.
    const RichText content = document->isEmpty() ? RichText() : RichText(document->toHtml());
    m_layer.removeItem(text);
    text->deleteLater();
    ObjectItem *item = m_object;
    m_object = nullptr;
    if (m_layer.zIndexOf(item) >= 0) {
        DrawingObject object = item->object();
        object.Text = content;
        m_layer.setObject(item, object);
    }
    emit editingEnded();
}

void TextBoxEditor::focusText()
{
    if (!m_text)
        return;
    const QList<QGraphicsView *> views = m_layer.views();
    if (!views.isEmpty()) {
        QGraphicsView *view = views.front();
        view->activateWindow();
        view->setFocus(Qt::OtherFocusReason);
        // A window manager that focuses on click may hand the focus to the window just clicked
        // after our request; ask again until the board holds it.
        for (const int delay : {60, 200, 500}) {
            QTimer::singleShot(delay, view, [this, view] {
                if (m_text && view->window() != QApplication::activeWindow())
                    view->activateWindow();
            });
        }
    }
    m_layer.setFocus(Qt::OtherFocusReason);
    m_text->setFocus(Qt::OtherFocusReason);
}

ObjectItem *TextBoxEditor::textBoxAt(QPointF scenePoint) const
{
    for (int z = m_layer.objectCount() - 1; z >= 0; --z) {
        ObjectItem *item = m_layer.objectAt(z);
        if (item->shape().contains(scenePoint))
            return item->object().Kind == ObjectKind::TextBox ? item : nullptr;
    }
    return nullptr;
}

bool TextBoxEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &m_layer)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::GraphicsSceneMousePress:
    case QEvent::GraphicsSceneMouseMove:
    case QEvent::GraphicsSceneMouseRelease:
    case QEvent::GraphicsSceneMouseDoubleClick:
        return sceneMouse(event);
    case QEvent::KeyPress:
        if (m_text && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            endEditing();
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool TextBoxEditor::sceneMouse(QEvent *event)
{
    auto *mouse = static_cast<QGraphicsSceneMouseEvent *>(event);
    const QPointF point = mouse->scenePos();
    if (!m_text) {
        if (event->type() != QEvent::GraphicsSceneMouseDoubleClick || mouse->button() != Qt::LeftButton
            || m_layer.mode() != VectorLayer::Mode::Select)
            return false;
        ObjectItem *item = textBoxAt(point);
        if (!item)
            return false;
        beginEditing(item);
        if (m_text) {
            QTextCursor cursor = m_text->textCursor();
            const int position
                = m_text->document()->documentLayout()->hitTest(m_text->mapFromScene(point), Qt::FuzzyHit);
            if (position >= 0) {
                cursor.setPosition(position);
                m_text->setTextCursor(cursor);
            }
        }
        return true;
    }
    const bool press = event->type() == QEvent::GraphicsSceneMousePress
        || event->type() == QEvent::GraphicsSceneMouseDoubleClick;
    if (press) {
        if (!m_object->object().bounds().contains(point.toPoint())) {
            // A click outside ends the editing and then does what it does in the layer.
            endEditing();
            return false;
        }
        m_mouseInText = true;
    }
    if (!m_mouseInText)
        return false;
    if (event->type() == QEvent::GraphicsSceneMouseRelease)
        m_mouseInText = false;
    // The layer would take the press for moving the box; the text item gets it instead.
    mouse->setPos(m_text->mapFromScene(point));
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
        mouse->setButtonDownPos(button, m_text->mapFromScene(mouse->buttonDownScenePos(button)));
    m_layer.sendEvent(m_text, event);
    return true;
}
