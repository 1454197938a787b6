#include "viewer/ViewerLens.h"

#include <QPainter>
#include <QPainterPath>

ViewerLens::ViewerLens(QWidget *view) : QWidget(view)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    hide();
}

void ViewerLens::place(const ViewerRules::LensPlacement &placement, ViewerRules::LensShape shape)
{
    const bool reshaped = placement.lens.size() != size() || shape != m_shape;
    m_sourceTopLeft = placement.sourceTopLeft;
    m_shape = shape;
    setGeometry(placement.lens);
    if (reshaped) {
        const QRect area(QPoint(0, 0), placement.lens.size());
        switch (shape) {
        case ViewerRules::LensShape::Rectangle:
            setMask(QRegion(area));
            break;
        case ViewerRules::LensShape::Ellipse:
            setMask(QRegion(area, QRegion::Ellipse));
            break;
        case ViewerRules::LensShape::RoundedRectangle: {
            // Corners rounded by an 18-pixel ellipse, as the window regions of the other lenses.
            QPainterPath path;
            path.addRoundedRect(QRectF(area), 9, 9);
            setMask(QRegion(path.toFillPolygon().toPolygon()));
            break;
        }
        }
    }
    update();
}

void ViewerLens::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgb(OutsideColour));
    const QRect wanted(m_sourceTopLeft, size());
    const QRect available = wanted & m_source.rect();
    if (!available.isEmpty())
        painter.drawImage(available.topLeft() - m_sourceTopLeft, m_source, available);
}
