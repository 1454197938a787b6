/*
 * Implements the scroll-bar-less picture view. Zoom and scroll origin are its only view state, and
 * every change to them goes through applyOrigin, which passes the wanted origin through the
 * current ViewMapping's clampOrigin, repaints, refreshes the cursor and emits viewChanged.
 * mapping() takes a snapshot of the widget size, picture size, zoom and origin, and painting and
 * coordinate conversion both use it, so m_zoom must be set before applyOrigin runs. updateCursor
 * picks the cursor in one place: the override first, then the fit cursor, then the open or closed
 * hand. A left drag in pan mode moves the origin opposite to the pointer, measured from where the
 * press began.
 */
#include "viewer/PreviewView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

PreviewView::PreviewView(QWidget *parent) : QWidget(parent)
{
    // Qt skips erasing before each paint; the renderer gets the background colour and does the
    // filling.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Move events then arrive with no button held, which owners filtering this view rely on for
    // hover behaviour.
    setMouseTracking(true);
    updateCursor();
}

void PreviewView::setPicture(const Picture &picture)
{
    m_picture = picture;
    m_renderer.setPicture(picture);
    // The kept origin is clamped again against the new picture; with zoomChanged false, no signal
    // is emitted if the clamped origin is unchanged.
    applyOrigin(m_origin, false);
    updateCursor();
    update();
}

ViewMapping PreviewView::mapping() const
{
    ViewMapping m;
    m.viewport = size();
    m.picture = m_picture.size();
    m.zoom = m_zoom;
    m.origin = m_origin;
    return m;
}

void PreviewView::setZoom(double zoom)
{
    zoom = std::clamp(zoom, 0.01, ZoomRules::MaxZoom);
    // An unchanged zoom returns without emitting viewChanged, so linked views stop echoing each
    // other.
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    // true forces the repaint and viewChanged even when the clamped origin stays the same, because
    // the zoom itself changed.
    applyOrigin(m_origin, true);
}

void PreviewView::setViewOrigin(const QPoint &origin)
{
    applyOrigin(origin, false);
}

void PreviewView::zoomAboutCentre(double zoom)
{
    zoom = std::clamp(zoom, 0.01, ZoomRules::MaxZoom);
    if (zoom == m_zoom)
        return;
    // The new origin is computed from a mapping that still holds the old zoom, so this must come
    // before m_zoom is assigned.
    const QPoint origin = mapping().originForZoomAboutCentre(zoom);
    m_zoom = zoom;
    applyOrigin(origin, true);
}

void PreviewView::zoomCentredOn(double zoom, const QPointF &picturePoint)
{
    m_zoom = std::clamp(zoom, 0.01, ZoomRules::MaxZoom);
    // Example: zoom 200 gives s = 2; picture point (300, 150) in an 800×600 view wants origin (600
    // − 400, 300 − 300) = (200, 0), before clamping. Unlike setZoom, this always emits
    // viewChanged.
    const double s = m_zoom / 100.0;
    const QPoint wanted(int(std::lround(picturePoint.x() * s)) - width() / 2,
        int(std::lround(picturePoint.y() * s)) - height() / 2);
    applyOrigin(wanted, true);
}

QPointF PreviewView::centrePicturePoint() const
{
    return mapping().viewToPicture(QPointF(width() / 2, height() / 2));
}

void PreviewView::applyOrigin(const QPoint &origin, bool zoomChanged)
{
    const QPoint clamped = mapping().clampOrigin(origin);
    if (clamped == m_origin && !zoomChanged)
        return;
    m_origin = clamped;
    update();
    updateCursor();
    emit viewChanged();
}

void PreviewView::setMouseMode(MouseMode mode)
{
    m_mode = mode;
    // Changing mode ends any drag in progress, so a later move does not pan.
    m_panning = false;
    updateCursor();
}

void PreviewView::setBackgroundColor(const QColor &colour)
{
    m_background = colour;
    update();
}

void PreviewView::setPlaceholderText(const QString &text)
{
    m_placeholder = text;
    update();
}

bool PreviewView::pictureFits() const
{
    // An empty picture counts as fitting, so the fit cursor shows over an empty view.
    if (m_picture.isEmpty())
        return true;
    // Example: view 800×600, picture 1600×1000 gives min(0.6, 0.5) × 100 = 50, so zoom 50 fits and
    // 51 does not; the small epsilon absorbs rounding in a zoom computed as the fit.
    const double fit = std::min(double(height()) / m_picture.height(), double(width()) / m_picture.width()) * 100;
    return m_zoom <= std::min(fit, ZoomRules::MaxZoom) + 0.00001;
}

void PreviewView::setArrowWhenPictureFits(bool on)
{
    setFitCursor(on ? std::optional<QCursor>(Qt::ArrowCursor) : std::nullopt);
}

void PreviewView::setFitCursor(const std::optional<QCursor> &cursor)
{
    m_fitCursor = cursor;
    updateCursor();
}

void PreviewView::setHandCursors(const QCursor &open, const QCursor &closed)
{
    m_openHand = open;
    m_closedHand = closed;
    updateCursor();
}

void PreviewView::setCursorOverride(const std::optional<QCursor> &cursor)
{
    m_cursorOverride = cursor;
    updateCursor();
}

void PreviewView::updateCursor()
{
    if (m_cursorOverride)
        setCursor(*m_cursorOverride);
    else if (m_fitCursor && pictureFits())
        setCursor(*m_fitCursor);
    else
        setCursor(m_panning ? m_closedHand : m_openHand);
}

void PreviewView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // Only the damaged rectangle is painted, using the current mapping.
    m_renderer.paint(painter, event->rect(), mapping(), m_background);
    if (m_picture.isEmpty() && !m_placeholder.isEmpty())
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, m_placeholder);
}

void PreviewView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A resize changes the scrollable range, so the origin is clamped again; this may emit
    // viewChanged.
    applyOrigin(m_origin, false);
    // Called again because whether the picture fits depends on the size, even when applyOrigin
    // returned early.
    updateCursor();
}

void PreviewView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_mode == MouseMode::Pan) {
        m_panning = true;
        // The drag works from the press point and origin rather than step by step, so rounding
        // does not build up.
        m_pressPoint = event->position().toPoint();
        m_pressOrigin = m_origin;
        updateCursor();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void PreviewView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_panning) {
        // A move without the left button means the release was never seen here, so the drag ends
        // now.
        if (!(event->buttons() & Qt::LeftButton)) {
            m_panning = false;
            updateCursor();
            return;
        }
        // Example: pressed at (100, 100) with origin (500, 0), pointer now at (130, 90) gives
        // origin (470, 10), so the picture follows the pointer.
        setViewOrigin(m_pressOrigin + m_pressPoint - event->position().toPoint());
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void PreviewView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_panning && event->button() == Qt::LeftButton) {
        m_panning = false;
        updateCursor();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void PreviewView::wheelEvent(QWheelEvent *event)
{
    if (!m_wheelZoom) {
        // Ignoring lets the event propagate to the parent.
        event->ignore();
        return;
    }
    const int delta = event->angleDelta().y();
    // A scroll with no vertical part does nothing.
    if (delta == 0)
        return;
    const double fit = FitZoom();
    zoomAboutCentre(delta > 0 ? ZoomRules::NextZoomIn(m_zoom, fit) : ZoomRules::NextZoomOut(m_zoom, fit));
    event->accept();
}
