#include "output/EmailPreview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

EmailPreview::EmailPreview(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    updateCursor();
}

void EmailPreview::setPicture(const Picture &picture)
{
    m_picture = picture;
    m_renderer.setPicture(picture);
    m_origin = QPoint();
    m_dragging = false;
    scrollTo(m_origin);
    updateCursor();
    update();
}

void EmailPreview::setBackgroundColor(const QColor &colour)
{
    m_background = colour;
    update();
}

ViewMapping EmailPreview::mapping() const
{
    ViewMapping mapping;
    mapping.viewport = size();
    mapping.picture = m_picture.size();
    mapping.zoom = Zoom;
    mapping.origin = m_origin;
    return mapping;
}

bool EmailPreview::pictureFits() const
{
    if (m_picture.isEmpty())
        return true;
    const double fit = std::min(double(height()) / m_picture.height(), double(width()) / m_picture.width()) * 100;
    return std::min(fit, ZoomRules::MaxZoom) >= Zoom;
}

void EmailPreview::scrollTo(const QPoint &origin)
{
    const QPoint clamped = mapping().clampOrigin(origin);
    if (clamped != m_origin) {
        m_origin = clamped;
        update();
    }
}

void EmailPreview::updateCursor()
{
    if (pictureFits())
        setCursor(Qt::ArrowCursor);
    else
        setCursor(m_dragging ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
}

void EmailPreview::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    m_renderer.paint(painter, event->rect(), mapping(), m_background);
}

void EmailPreview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    scrollTo(m_origin);
    updateCursor();
}

void EmailPreview::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    m_pressPoint = event->position().toPoint();
    m_pressOrigin = m_origin;
    updateCursor();
}

void EmailPreview::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging)
        scrollTo(m_pressOrigin + m_pressPoint - event->position().toPoint());
}

void EmailPreview::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_dragging) {
        m_dragging = false;
        updateCursor();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void EmailPreview::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    if (delta != 0)
        scrollTo(m_origin + QPoint(0, delta < 0 ? WheelStep : -WheelStep));
    event->accept();
}
