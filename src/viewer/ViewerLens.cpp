/*
 * A mouse-transparent child that keeps its own image of the lens, repaints that image on each
 * place call and copies it whole in paintEvent.
 */
#include "viewer/ViewerLens.h"

#include <QPainter>

ViewerLens::ViewerLens(QWidget *view) : QWidget(view)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    hide();
}

void ViewerLens::place(const QRect &lens, MagnifierLens::Shape shape, const MagnifierLens::Block &block)
{
    // The image and mask are rebuilt only when size or shape changes. An empty outline falls back
    // to the full rectangle.
    if (lens.size() != m_image.size() || shape != m_shape) {
        m_image = QImage(lens.size(), QImage::Format_RGB32);
        m_shape = shape;
        const QRegion outline = MagnifierLens::outline(shape, lens.size());
        setMask(outline.isEmpty() ? QRegion(QRect(QPoint(0, 0), lens.size())) : outline);
    }
    setGeometry(lens);
    MagnifierLens::paint(m_image, m_source, block);
    update();
}

void ViewerLens::paintEvent(QPaintEvent *)
{
    QPainter(this).drawImage(0, 0, m_image);
}
