/*
 * Draws the sample 5 pixels in from the widget's edge and the watermark layer over it, clipped to
 * that inset area. A left press on the layer starts a drag. Each move places the layer at its
 * press-time position plus the mouse travel and emits watermarkMoved, and the release emits it
 * once more. Positions are kept in sample coordinates, so rendered() can composite the layer
 * without the inset.
 */
#include "effects/EdgePreview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

EdgePreview::EdgePreview(QWidget *parent) : QWidget(parent)
{
    // Tracking delivers moves with no button held, so the cursor can change whenever it passes
    // over the layer.
    setMouseTracking(true);
}

void EdgePreview::setSample(const Picture &sample)
{
    m_sample = sample;
    update();
}

void EdgePreview::setWatermarkLayer(const Picture &watermark, int alphaLimit, QPoint position)
{
    // The layer shows what the capture will get: each pixel's own alpha, capped by the opacity.
    QImage layer = watermark.image().convertToFormat(QImage::Format_ARGB32);
    const QRgb cap = static_cast<QRgb>(std::clamp(alphaLimit, 0, 255));
    for (int y = 0; y < layer.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(layer.scanLine(y));
        for (int x = 0; x < layer.width(); ++x)
            line[x] = (line[x] & 0x00ffffffu) | (std::min<QRgb>(line[x] >> 24, cap) << 24);
    }
    m_layer = layer;
    m_layerPosition = position;
    // Any drag under way belonged to the old layer, so it ends here.
    m_dragging = false;
    update();
}

void EdgePreview::clearWatermarkLayer()
{
    m_layer = QImage();
    m_dragging = false;
    unsetCursor();
    update();
}

QRect EdgePreview::layerRect() const
{
    // The sample is painted at the inset, so hit-tests and painting shift the stored
    // sample-coordinate position by it.
    return QRect(m_layerPosition + QPoint(Inset, Inset), m_layer.size());
}

QImage EdgePreview::rendered() const
{
    QImage image = m_sample.image().convertToFormat(QImage::Format_ARGB32);
    if (!m_layer.isNull()) {
        QPainter painter(&image);
        // No inset here: this image starts at the sample's own origin.
        painter.drawImage(m_layerPosition, m_layer);
    }
    return image;
}

void EdgePreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    if (!m_sample.isEmpty())
        painter.drawImage(QPoint(Inset, Inset), m_sample.image());
    if (!m_layer.isNull()) {
        // The clip keeps a layer dragged past the sample from painting over the margin.
        painter.setClipRect(rect().adjusted(Inset, Inset, -Inset, -Inset));
        painter.drawImage(layerRect().topLeft(), m_layer);
    }
}

void EdgePreview::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && !m_layer.isNull() && layerRect().contains(event->position().toPoint())) {
        m_dragging = true;
        m_dragStart = event->position().toPoint();
        m_positionAtDragStart = m_layerPosition;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void EdgePreview::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging) {
        // Measuring travel from the press rather than the last move keeps the point first grabbed
        // under the cursor.
        m_layerPosition = m_positionAtDragStart + (event->position().toPoint() - m_dragStart);
        update();
        emit watermarkMoved(m_layerPosition);
        return;
    }
    if (!m_layer.isNull() && layerRect().contains(event->position().toPoint()))
        setCursor(Qt::SizeAllCursor);
    else
        unsetCursor();
}

void EdgePreview::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_dragging && event->button() == Qt::LeftButton) {
        m_dragging = false;
        // Emitted again on release so listeners see the position the drag settled on.
        emit watermarkMoved(m_layerPosition);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void EdgePreview::wheelEvent(QWheelEvent *event)
{
    // The preview neither zooms nor scrolls.
    event->accept();
}
