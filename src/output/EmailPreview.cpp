#include "output/EmailPreview.h"

#include <QWheelEvent>

EmailPreview::EmailPreview(QWidget *parent) : PreviewView(parent)
{
    // The dialog's controls keep the keyboard; the preview is only looked at and dragged.
    setFocusPolicy(Qt::NoFocus);
    setWheelZoom(false);
    setArrowWhenPictureFits(true);
}

void EmailPreview::setPicture(const Picture &picture)
{
    PreviewView::setPicture(picture);
    setViewOrigin(QPoint());
}

void EmailPreview::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    if (delta != 0)
        setViewOrigin(viewOrigin() + QPoint(0, delta < 0 ? WheelStep : -WheelStep));
    event->accept();
}
