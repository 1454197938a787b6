#pragma once

#include "platform/picture/Picture.h"

#include <QPainter>
#include <QWidget>

namespace TestSupport {

// A borderless window that shows a picture pixel for pixel at a fixed place on the screen.
class PictureWindow : public QWidget {
public:
    PictureWindow(const Picture &picture, QPoint at) : m_picture(picture)
    {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setGeometry(QRect(at, picture.size()));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, m_picture.image());
    }

private:
    Picture m_picture;
};

} // namespace TestSupport
