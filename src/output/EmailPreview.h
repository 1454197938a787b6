#pragma once

#include "common/ViewRenderer.h"
#include "common/ZoomRules.h"
#include "platform/picture/Picture.h"

#include <QColor>
#include <QWidget>

// The e-mail dialog's preview: the encoded picture at 100 %, centred when it is smaller than the
// view. It scrolls by dragging with the left button and by 100 pixels per wheel step. The cursor
// is the arrow when the whole picture fits, otherwise the open hand (closed while dragging).
class EmailPreview : public QWidget {
    Q_OBJECT
public:
    static constexpr double Zoom = 100;
    static constexpr int WheelStep = 100;

    explicit EmailPreview(QWidget *parent = nullptr);

    void setPicture(const Picture &picture);
    void clear() { setPicture(Picture()); }
    const Picture &picture() const { return m_picture; }
    void setBackgroundColor(const QColor &colour);

    QPoint viewOrigin() const { return m_origin; }
    ViewMapping mapping() const;
    // The whole picture fits: the fit zoom (at most 5000) is not below the current zoom.
    bool pictureFits() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void scrollTo(const QPoint &origin);
    void updateCursor();

    Picture m_picture;
    ViewRenderer m_renderer;
    QColor m_background = QColor(200, 200, 200);
    QPoint m_origin;
    bool m_dragging = false;
    QPoint m_pressPoint;
    QPoint m_pressOrigin;
};
