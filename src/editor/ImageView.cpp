/*
 * Shows the document's picture through a scrollable, zoomable viewport and turns left-button drags
 * into panning, selection edits or a zoom box. ViewMapping, built from the viewport size, picture
 * size, zoom and origin, does every conversion between view points and picture pixels. Scroll bars
 * and m_origin are kept in step through setOriginInternal, with m_updatingBars stopping the loop
 * back from scrollContentsBy. A drag runs from mousePressEvent, where the press state is recorded,
 * through continueDrag (on mouse moves and auto-scroll ticks) to finishDrag. Selections always go
 * through the document, whose selectionChanged signal restarts or stops the dashed-outline
 * animation.
 */
#include "editor/ImageView.h"

#include "editor/ImageDocument.h"
#include "editor/SelectionPainter.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>

ImageView::ImageView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tracking delivers moves without a pressed button; mouseMoveEvent passes those to the base
    // class.
    viewport()->setMouseTracking(true);
    // The renderer paints each exposed rectangle with the background colour included, so Qt need
    // not erase it first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    m_autoScroll.setInterval(30);
    connect(&m_autoScroll, &QTimer::timeout, this, &ImageView::autoScrollTick);
    m_ants.setInterval(120);
    connect(&m_ants, &QTimer::timeout, this, [this] {
        // The offset cycles 0..7 and shifts the dashes of the selection outline and rubber band on
        // every tick.
        m_antsOffset = (m_antsOffset + 1) % 8;
        viewport()->update();
    });
}

ImageView::~ImageView() = default;

void ImageView::setDocument(ImageDocument *document)
{
    // Only connections from the old document to this view are removed.
    if (m_document)
        disconnect(m_document, nullptr, this, nullptr);
    m_document = document;
    if (document) {
        connect(document, &ImageDocument::pictureChanged, this, &ImageView::pictureChanged);
        connect(document, &ImageDocument::selectionChanged, this, [this] {
            // The animation timer runs only while there is a selection to animate.
            if (m_document && m_document->hasSelection())
                m_ants.start();
            else
                m_ants.stop();
            viewport()->update();
        });
    }
    // Also runs for a null document, giving the renderer an empty picture and resetting the scroll
    // ranges.
    pictureChanged();
}

void ImageView::pictureChanged()
{
    m_renderer.setPicture(m_document ? m_document->picture() : Picture());
    updateScrollBars();
    // A smaller picture can leave the old origin beyond the new scroll range, so it is clamped
    // again.
    setOriginInternal(m_origin, false);
    viewport()->update();
}

ViewMapping ImageView::mapping() const
{
    ViewMapping m;
    m.viewport = viewport()->size();
    m.picture = m_document ? m_document->picture().size() : QSize();
    m.zoom = m_zoom;
    m.origin = m_origin;
    return m;
}

ZoomRules::FitInput ImageView::fitInput() const
{
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return {size(), QSize(bar, bar), m_document ? m_document->picture().size() : QSize()};
}

void ImageView::setZoom(double zoom)
{
    zoom = std::clamp(zoom, 0.01, ZoomRules::MaxZoom);
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    updateScrollBars();
    setOriginInternal(m_origin, false);
    viewport()->update();
    emit viewChanged();
}

void ImageView::setViewOrigin(const QPoint &origin)
{
    setOriginInternal(origin, false);
}

void ImageView::setOriginInternal(const QPoint &origin, bool fromScrollBars)
{
    // Scroll bar values are written even when the origin is unchanged, because updateScrollBars
    // may have just changed their ranges.
    const QPoint clamped = mapping().clampOrigin(origin);
    if (!fromScrollBars) {
        // Without this flag, setValue would reach scrollContentsBy, which would set the origin a
        // second time.
        m_updatingBars = true;
        horizontalScrollBar()->setValue(clamped.x());
        verticalScrollBar()->setValue(clamped.y());
        m_updatingBars = false;
    }
    if (clamped == m_origin)
        return;
    m_origin = clamped;
    viewport()->update();
    emit viewChanged();
}

void ImageView::zoomAboutCentre(double zoom)
{
    zoom = std::clamp(zoom, 0.01, ZoomRules::MaxZoom);
    if (zoom == m_zoom)
        return;
    // Must be computed before m_zoom changes, because mapping() reads the current zoom.
    const QPoint origin = mapping().originForZoomAboutCentre(zoom);
    m_zoom = zoom;
    updateScrollBars();
    m_origin = QPoint(-1, -1); // forces the update below
    setOriginInternal(origin, false);
    viewport()->update();
    emit viewChanged();
}

void ImageView::zoomToBox(const QRect &box)
{
    // An empty or inverted box gives no zoom target.
    if (box.width() < 1 || box.height() < 1)
        return;
    const ViewMapping target = ViewMapping::zoomedTo(QRectF(box), viewport()->size(), mapping().picture);
    m_zoom = target.zoom;
    updateScrollBars();
    m_origin = QPoint(-1, -1);
    setOriginInternal(target.origin, false);
    viewport()->update();
    emit viewChanged();
}

void ImageView::setMouseMode(MouseMode mode)
{
    m_mode = mode;
}

void ImageView::setBackgroundColor(const QColor &colour)
{
    m_background = colour;
    viewport()->update();
}

void ImageView::updateScrollBars()
{
    const ViewMapping m = mapping();
    const QSize zoomed = m.zoomedSize();
    const QSize vp = viewport()->size();
    m_updatingBars = true;
    // The range is the zoomed size beyond the viewport: a picture 3000 pixels wide when zoomed, in
    // a 1000-pixel viewport, scrolls 0..2000. A picture smaller than the viewport gets 0..0.
    horizontalScrollBar()->setRange(0, std::max(0, zoomed.width() - vp.width()));
    horizontalScrollBar()->setPageStep(std::max(1, vp.width()));
    horizontalScrollBar()->setSingleStep(60);
    verticalScrollBar()->setRange(0, std::max(0, zoomed.height() - vp.height()));
    verticalScrollBar()->setPageStep(std::max(1, vp.height()));
    verticalScrollBar()->setSingleStep(60);
    m_updatingBars = false;
}

void ImageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
    setOriginInternal(m_origin, false);
}

void ImageView::scrollContentsBy(int, int)
{
    // Bar values set by this view are already applied to m_origin.
    if (m_updatingBars)
        return;
    // Qt's dx and dy are ignored. The bars' values are the origin, and true keeps them from being
    // written back.
    setOriginInternal(QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()), true);
}

void ImageView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const ViewMapping m = mapping();
    m_renderer.paint(painter, event->rect(), m, m_background);
    if (!m_document)
        return;
    if (const auto &selection = m_document->selection()) {
        // Grips are drawn only in the modes that can drag them, and are hidden while a new
        // selection is being drawn.
        const bool grips = m_mode == MouseMode::Rectangle || m_mode == MouseMode::Ellipse;
        SelectionPainter::paint(painter, *selection, m, m_antsOffset, grips && m_drag != Drag::Create);
    }
    if (m_drag == Drag::ZoomBox && !m_zoomBox.isEmpty())
        SelectionPainter::paintRubberBand(painter, m_zoomBox, m, m_antsOffset);
}

QPoint ImageView::picturePixelAt(const QPoint &viewPoint, bool clampToPicture) const
{
    const QPointF p = viewToPicture(viewPoint);
    // floor, not truncation: a view point half a pixel left of the picture gives x = -1 rather
    // than 0.
    QPoint pixel(int(std::floor(p.x())), int(std::floor(p.y())));
    if (clampToPicture && m_document) {
        const QSize size = m_document->picture().size();
        // max(0, …) keeps the bounds ordered for an empty picture.
        pixel.setX(std::clamp(pixel.x(), 0, std::max(0, size.width() - 1)));
        pixel.setY(std::clamp(pixel.y(), 0, std::max(0, size.height() - 1)));
    }
    return pixel;
}

int ImageView::handleAt(const QPoint &viewPoint) const
{
    if (!m_document || !m_document->selection())
        return -1;
    const Selection &s = *m_document->selection();
    // Polygon and inverted selections offer no grips, so they cannot be resized.
    if (s.shape() == Selection::Shape::Polygon || s.isInverted())
        return -1;
    const auto grips = SelectionPainter::grips(s.frame(), mapping());
    for (int i = 0; i < 8; ++i) {
        // Each grip is hit 2 view pixels beyond its drawn square. The index matches the order of
        // the cursor shapes in selectionCursorAt.
        if (grips[std::size_t(i)].adjusted(-2, -2, 2, 2).contains(viewPoint))
            return i;
    }
    return -1;
}

std::optional<Qt::CursorShape> ImageView::selectionCursorAt(const QPoint &viewPoint) const
{
    if (m_mode != MouseMode::Rectangle && m_mode != MouseMode::Ellipse)
        return std::nullopt;
    static const Qt::CursorShape shapes[8] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                              Qt::SizeHorCursor,   Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                              Qt::SizeBDiagCursor, Qt::SizeHorCursor};
    const int handle = handleAt(viewPoint);
    if (handle >= 0)
        return shapes[handle];
    // The unclamped pixel is used so that a point off the picture does not count as the edge pixel
    // inside the box.
    if (m_document && m_document->selection() && !m_document->selection()->isInverted()
        && m_document->selectionBox().contains(picturePixelAt(viewPoint, false)))
        return Qt::SizeAllCursor;
    return std::nullopt;
}

void ImageView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_document) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    m_pressView = pos;
    m_lastView = pos;
    m_pressOrigin = m_origin;
    m_pressPixel = picturePixelAt(pos, true);
    // A copy of the selection at the press. Move and resize are computed from it, so errors do not
    // accumulate step by step.
    m_pressSelection = m_document->selection();
    switch (m_mode) {
    case MouseMode::Pan:
        m_drag = Drag::Pan;
        break;
    case MouseMode::Rectangle:
    case MouseMode::Ellipse: {
        const int handle = handleAt(pos);
        if (handle >= 0) {
            m_drag = Drag::Resize;
            m_resizeEdges = SelectionPainter::gripEdges(handle);
        } else if (selectionCursorAt(pos) == Qt::SizeAllCursor) {
            m_drag = Drag::Move;
        } else {
            m_drag = Drag::Create;
            // Removing the selection at the press is what makes a plain click clear it.
            m_document->deselect();
        }
        break;
    }
    case MouseMode::Freehand:
        m_drag = Drag::Freehand;
        // A freehand path starts as a one-point polygon at the pressed pixel.
        m_document->setSelection(Selection::polygon(QPolygon({m_pressPixel})));
        emit selectionChanging();
        break;
    case MouseMode::SelectZoom:
        m_drag = Drag::ZoomBox;
        m_zoomBox = QRect(m_pressPixel, m_pressPixel);
        break;
    }
    event->accept();
}

void ImageView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_drag == Drag::None || !(event->buttons() & Qt::LeftButton)) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    m_lastView = event->position().toPoint();
    continueDrag(m_lastView);
    const bool outside = !viewport()->rect().contains(m_lastView);
    // Panning moves the origin itself, so only the other drags scroll when the pointer leaves the
    // viewport.
    if (outside && m_drag != Drag::Pan && !m_autoScroll.isActive())
        m_autoScroll.start();
    else if (!outside)
        m_autoScroll.stop();
}

void ImageView::continueDrag(const QPoint &pos)
{
    const QPoint pixel = picturePixelAt(pos, true);
    switch (m_drag) {
    case Drag::None:
        return;
    case Drag::Pan:
        // Dragging the pointer 50 view pixels right lowers the origin's x by 50, so the picture
        // follows the pointer.
        setViewOrigin(m_pressOrigin + m_pressView - pos);
        return;
    case Drag::Create: {
        // No selection exists until the pointer leaves the press point.
        if (pos == m_pressView && !m_document->hasSelection())
            return;
        const QRect rect = QRect(m_pressPixel, pixel).normalized();
        m_document->setSelection(m_mode == MouseMode::Ellipse ? Selection::ellipse(rect) : Selection::rectangle(rect));
        break;
    }
    case Drag::Move: {
        if (!m_pressSelection)
            return;
        // The whole frame stays on the picture.
        const QRect frame = m_pressSelection->frame();
        const QSize size = m_document->picture().size();
        // The press point is shifted by the scrolling done since the press, so it stays on the
        // same picture pixel while the view auto-scrolls.
        QPoint delta = picturePixelAt(pos, false) - picturePixelAt(m_pressView + (m_pressOrigin - m_origin), false);
        // Frame left 10 and right 109 on a picture 200 wide allow dx from -10 to 90.
        delta.setX(std::clamp(delta.x(), -frame.left(), size.width() - 1 - frame.right()));
        delta.setY(std::clamp(delta.y(), -frame.top(), size.height() - 1 - frame.bottom()));
        m_document->setSelection(m_pressSelection->translated(delta));
        break;
    }
    case Drag::Resize: {
        if (!m_pressSelection)
            return;
        QRect frame = m_pressSelection->frame();
        if (m_resizeEdges & Left)
            frame.setLeft(pixel.x());
        if (m_resizeEdges & Right)
            frame.setRight(pixel.x());
        if (m_resizeEdges & Top)
            frame.setTop(pixel.y());
        if (m_resizeEdges & Bottom)
            frame.setBottom(pixel.y());
        // normalized() lets an edge be dragged past the opposite edge without producing an
        // inverted frame.
        m_document->setSelection(m_pressSelection->withFrame(frame.normalized()));
        break;
    }
    case Drag::Freehand: {
        const auto &s = m_document->selection();
        QPolygon points = s ? s->points() : QPolygon();
        // A pointer that stays on the same pixel adds no duplicate point.
        if (!points.isEmpty() && points.last() == pixel)
            return;
        points << pixel;
        m_document->setSelection(Selection::polygon(points));
        break;
    }
    case Drag::ZoomBox:
        // The zoom box only repaints and returns before selectionChanging, since it is not a
        // selection.
        m_zoomBox = QRect(m_pressPixel, pixel).normalized();
        viewport()->update();
        return;
    }
    emit selectionChanging();
}

void ImageView::autoScrollTick()
{
    if (m_drag == Drag::None) {
        m_autoScroll.stop();
        return;
    }
    const QRect area = viewport()->rect();
    // excess is how far the pointer lies outside the range. A pointer 25 pixels right of the right
    // edge gives dx = 25, capped at 80 per 30 ms tick.
    auto excess = [](int v, int low, int high) { return v < low ? v - low : (v > high ? v - high : 0); };
    const int dx = std::clamp(excess(m_lastView.x(), area.left(), area.right()), -80, 80);
    const int dy = std::clamp(excess(m_lastView.y(), area.top(), area.bottom()), -80, 80);
    if (dx == 0 && dy == 0) {
        m_autoScroll.stop();
        return;
    }
    setViewOrigin(m_origin + QPoint(dx, dy));
    // Re-runs the drag at the same view point so the selection or box follows the content scrolled
    // beneath it.
    continueDrag(m_lastView);
}

void ImageView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_drag == Drag::None) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    finishDrag(event->position().toPoint());
}

void ImageView::finishDrag(const QPoint &)
{
    // A click without a drag in the selection modes has already removed the selection at the
    // press; a select-and-zoom box of at least 2 × 2 pixels is zoomed into.
    m_autoScroll.stop();
    const Drag drag = m_drag;
    m_drag = Drag::None;
    if (drag == Drag::ZoomBox) {
        const QRect box = m_zoomBox;
        m_zoomBox = QRect();
        // A click without movement gives a 1 × 1 box, so a click never zooms.
        if (box.width() >= 2 && box.height() >= 2)
            zoomToBox(box);
    }
    // Drops the press-time copy so the next drag cannot use it.
    m_pressSelection.reset();
    viewport()->update();
}
