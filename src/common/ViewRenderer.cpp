#include "common/ViewRenderer.h"

#include "platform/imaging/ViewReduction.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

void ViewRenderer::setPicture(const Picture &picture)
{
    m_picture = picture;
    m_levels.clear();
    m_lastReduced = QImage();
    m_lastTarget = QRect();
}

const QImage &ViewRenderer::level(int index)
{
    if (m_levels.empty()) {
        const QImage &image = m_picture.image();
        m_levels.push_back(m_picture.hasAlpha() ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied) : image);
    }
    while (int(m_levels.size()) <= index)
        m_levels.push_back(Imaging::halveImage(m_levels.back()));
    return m_levels[std::size_t(index)];
}

void ViewRenderer::paint(QPainter &painter, const QRect &exposed, const ViewMapping &mapping, const QColor &background)
{
    painter.fillRect(exposed, background);
    if (m_picture.isEmpty() || mapping.zoom <= 0)
        return;
    const double s = mapping.scale();
    const QPointF topLeft = mapping.pictureToView(QPointF(0, 0));
    const QRectF pictureInView(topLeft, QSizeF(m_picture.width() * s, m_picture.height() * s));
    const QRect target = pictureInView.toAlignedRect().intersected(exposed);
    if (target.isEmpty())
        return;

    if (s >= 1.0) {
        // Whole picture pixels that reach into the target, drawn unsmoothed (one picture pixel
        // becomes a block of screen pixels).
        const QPointF p0 = mapping.viewToPicture(target.topLeft());
        const QPointF p1 = mapping.viewToPicture(target.bottomRight() + QPoint(1, 1));
        const QRect source = QRect(QPoint(int(std::floor(p0.x())), int(std::floor(p0.y()))),
                                   QPoint(int(std::ceil(p1.x())) - 1, int(std::ceil(p1.y())) - 1))
                                 .intersected(m_picture.rect());
        const QRectF drawn(mapping.pictureToView(source.topLeft()), QSizeF(source.width() * s, source.height() * s));
        painter.save();
        painter.setClipRect(target);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(drawn, m_picture.image(), QRectF(source));
        painter.restore();
        return;
    }

    const QPoint offset = topLeft.toPoint();
    if (!m_lastReduced.isNull() && m_lastTarget == target && m_lastZoom == mapping.zoom && m_lastOffset == offset) {
        painter.drawImage(target.topLeft(), m_lastReduced);
        return;
    }
    // The smallest level still at least as large as the target scale, so the last step reduces
    // by less than 2:1.
    int index = 0;
    while (std::ldexp(1.0, -(index + 1)) >= s && (m_picture.width() >> (index + 1)) > 0
           && (m_picture.height() >> (index + 1)) > 0)
        ++index;
    const QImage &source = level(index);
    const double kx = double(source.width()) / m_picture.width();
    const double ky = double(source.height()) / m_picture.height();
    const QPointF p0 = mapping.viewToPicture(target.topLeft());
    const QRectF sourceRect(p0.x() * kx, p0.y() * ky, target.width() / s * kx, target.height() / s * ky);
    m_lastReduced = Imaging::reduceArea(source, sourceRect, target.size());
    m_lastTarget = target;
    m_lastZoom = mapping.zoom;
    m_lastOffset = offset;
    painter.drawImage(target.topLeft(), m_lastReduced);
}
