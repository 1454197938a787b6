#include "capture/TRectangleCapture.h"

#include "capture/CaptureCompletion.h"
#include "capture/RectangleGeometry.h"
#include "capture/XorDrawing.h"
#include "settings/TProgramSettings.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace {

QFont labelFont()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    return font;
}

// The area the size label and its shadow cover, and the larger one erased when it moves on.
QRect labelPaintArea(const QRect &label)
{
    return QRect(label.topLeft(), label.size() + QSize(1, 1));
}
QRect labelEraseArea(const QRect &label)
{
    return label.adjusted(-4, -4, 4, 4);
}

} // namespace

TRectangleCapture::TRectangleCapture(
    DesktopServices &desktop, TProgramSettings &settings, const QRect &panelMonitor, QWidget *parent)
    : CaptureOverlay(desktop, Arming::OnFirstActivation, parent), m_settings(settings),
      m_boxes(*this, panelMonitor.translated(-desktopRect().topLeft()), helpLines())
{
    setWindowTitle(QStringLiteral("Capture Rectangle"));
    setCursor(Qt::CrossCursor);
    setFont(labelFont());
    setRepaintCursorBlock(settings.DisplayMouseCursor);
}

TRectangleCapture::~TRectangleCapture() = default;

QStringList TRectangleCapture::helpLines()
{
    return {QStringLiteral("- 点击并拖拽鼠标左键选择一个范围"),
        QStringLiteral("- 或: 点击一个点，然后移动鼠标到另一个点并点击，也可以定义一个范围。 (2 点选择)"),
        QStringLiteral("- Enter 或 Space 键确认"), QStringLiteral("- 方向键移动"),
        QStringLiteral("- 按 Esc 键取消")};
}

void TRectangleCapture::damage(const QRect &area)
{
    if (!area.isEmpty())
        update(toWidget(area));
}

void TRectangleCapture::damage(const std::vector<QRect> &areas)
{
    for (const QRect &area : areas)
        damage(area);
}

void TRectangleCapture::overlayMouseMove(QPoint position)
{
    // The window system reports a move the keys made once more; the marks are already there.
    if (m_completing || m_settledAt == position)
        return;
    Picture &picture = frozenDesktop();
    m_boxes.place(position);
    if (!m_anchor) {
        if (m_crossPos)
            damage(xorCrosshair(picture, *m_crossPos));
        m_crossPos = position;
        damage(xorCrosshair(picture, position));
    } else {
        if (m_drawnRect) {
            damage(xorRectangle(picture, m_drawnRect->first, m_drawnRect->second));
            eraseSizeLabel();
        }
        m_endPoint = position;
        m_drawnRect = std::make_pair(*m_anchor, position);
        damage(xorRectangle(picture, *m_anchor, position));
        drawSizeLabel();
    }
    std::optional<QSize> bandSize;
    if (m_anchor)
        bandSize = selectionRect(*m_anchor, position).size();
    m_boxes.setReadout(rectangleReadout(position, bandSize));
    m_lastMouse = position;
    m_boxes.setCentre(position);
    m_settledAt = position;
}

void TRectangleCapture::drawSizeLabel()
{
    const QSize bandSize = selectionRect(m_drawnRect->first, m_drawnRect->second).size();
    m_sizeLabel = sizeLabelText(bandSize);
    const QFontMetrics metrics(font());
    const QSize textSize(metrics.horizontalAdvance(m_sizeLabel), metrics.height());
    const QPoint at = sizeLabelPosition(m_drawnRect->first, m_drawnRect->second, textSize);
    m_sizeLabelRect = QRect(at, textSize);
    damage(labelPaintArea(*m_sizeLabelRect));
}

void TRectangleCapture::eraseSizeLabel()
{
    if (!m_sizeLabelRect)
        return;
    damage(labelEraseArea(*m_sizeLabelRect));
    m_sizeLabelRect.reset();
}

void TRectangleCapture::paintEvent(QPaintEvent *event)
{
    CaptureOverlay::paintEvent(event);
    if (!m_sizeLabelRect || !event->region().intersects(toWidget(labelPaintArea(*m_sizeLabelRect))))
        return;
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    if (ratio != 1.0)
        painter.scale(1 / ratio, 1 / ratio);
    const QRect label = *m_sizeLabelRect;
    // Opaque black text on white, with a grey shadow line under it and up its right side.
    painter.fillRect(label, Qt::white);
    painter.setPen(Qt::black);
    painter.setFont(font());
    painter.drawText(label.left(), label.top() + QFontMetrics(font()).ascent(), m_sizeLabel);
    const QColor shadow(150, 150, 150);
    painter.fillRect(QRect(label.left(), label.top() + label.height(), label.width(), 1), shadow);
    painter.fillRect(QRect(label.left() + label.width(), label.top(), 1, label.height() + 1), shadow);
}

void TRectangleCapture::overlayMousePress(QPoint position, QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        leftPress(position);
}

void TRectangleCapture::overlayDoubleClick(QPoint position, QMouseEvent *event)
{
    // The second click of a quick two-point selection arrives as a double click; it is a press.
    overlayMousePress(position, event);
}

void TRectangleCapture::overlayMouseRelease(QPoint position, QMouseEvent *event)
{
    if (m_completing)
        return;
    if (event->button() != Qt::LeftButton) {
        reject();
        return;
    }
    leftRelease(position);
}

void TRectangleCapture::leftPress(QPoint position)
{
    if (m_completing)
        return;
    m_settledAt.reset();
    if (m_crossPos) {
        damage(xorCrosshair(frozenDesktop(), *m_crossPos));
        m_crossPos.reset();
    }
    if (!m_anchor) {
        m_anchor = position;
        m_endPoint.reset();
    } else {
        m_endPoint = position;
    }
}

void TRectangleCapture::leftRelease(QPoint position)
{
    if (m_completing || !m_anchor)
        return;
    m_settledAt.reset();
    if (position == *m_anchor) {
        // The first click of a two-point selection: the band keeps following the pointer.
        m_endPoint.reset();
        return;
    }
    m_endPoint = position;
    complete();
}

void TRectangleCapture::complete()
{
    m_completing = true;
    // What the user saw is what is captured: the band as drawn. A release that came with no
    // move at all has drawn none yet; its two corners stand in.
    const QRect area = m_drawnRect ? selectionRect(m_drawnRect->first, m_drawnRect->second)
                                   : selectionRect(*m_anchor, *m_endPoint);
    CapturedPicture result;
    result.caption = askOverlayCaption(*this, desktop(), m_settings, &m_boxes);

    Picture &picture = frozenDesktop();
    // The band leaves the picture for the copy and comes back, so the overlay keeps showing it
    // whatever repaints until it closes.
    if (m_drawnRect)
        xorRectangle(picture, m_drawnRect->first, m_drawnRect->second);
    setArmed(false);
    result.picture = picture.copy(area);
    if (m_drawnRect)
        xorRectangle(picture, m_drawnRect->first, m_drawnRect->second);

    // A rectangle has no outline; the effects find nothing of the key colour outside it.
    result.shape.keyColor = DefaultEffectsKeyColor;
    dressCapture(result, m_settings);
    m_result = std::move(result);
    accept();
}

QPoint TRectangleCapture::pointer()
{
    return pointerOnDesktop(m_lastMouse);
}

bool TRectangleCapture::overlayKeyPress(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (armed() && !m_completing) {
            if (!m_anchor)
                leftPress(pointer());
            else
                leftRelease(pointer());
        }
        return true;
    default:
        break;
    }
    const std::optional<QPoint> step = arrowKeyStep(event->key());
    // Esc reaches the dialog, which closes with no result.
    if (!step)
        return false;
    if (armed() && !m_completing)
        nudgePointerBy(*step, m_lastMouse);
    return true;
}
