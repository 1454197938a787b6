#pragma once

#include "common/ViewRenderer.h"
#include "common/ZoomRules.h"
#include "platform/picture/Picture.h"

#include <QColor>
#include <QCursor>
#include <QWidget>

#include <optional>

// A picture view without scroll bars for the comparison windows: shows one picture at a zoom with
// a scroll origin, centred when it is smaller than the view, and pans with a left drag in pan
// mode. Whoever owns the view decides what the wheel and the keys do; the view only reports its
// changes (viewChanged) so two views can be kept in step.
class PreviewView : public QWidget {
    Q_OBJECT
public:
    enum class MouseMode { None, Pan };

    explicit PreviewView(QWidget *parent = nullptr);

    void setPicture(const Picture &picture);
    const Picture &picture() const { return m_picture; }

    double zoom() const { return m_zoom; }
    // Sets the zoom (percent, clamped to 0.01..5000) keeping the scroll origin where it can.
    void setZoom(double zoom);
    QPoint viewOrigin() const { return m_origin; }
    void setViewOrigin(const QPoint &origin);
    // Keeps the picture point under the view's centre there while zooming.
    void zoomAboutCentre(double zoom);
    // Zooms and scrolls so that `picturePoint` lies in the middle of the view (as near as the
    // scrollable range allows).
    void zoomCentredOn(double zoom, const QPointF &picturePoint);
    // The picture point under the view's centre.
    QPointF centrePicturePoint() const;

    ViewMapping mapping() const;
    // The view has no scroll bars, so the fit takes its whole client area.
    ZoomRules::FitInput fitInput() const { return {size(), QSize(0, 0), m_picture.size()}; }
    double FitZoom() const { return ZoomRules::FitZoom(fitInput()); }

    // The whole picture fits: the zoom is at most the fill zoom min(view / picture) × 100 (at most
    // 5000), give or take rounding.
    bool pictureFits() const;
    // Shows the arrow instead of the hand while the whole picture fits (nothing to pan).
    void setArrowWhenPictureFits(bool on);
    // The cursor shown while the whole picture fits; none shows the hands.
    void setFitCursor(const std::optional<QCursor> &cursor);
    void setHandCursors(const QCursor &open, const QCursor &closed);
    // A cursor shown whatever the mode (the viewer's lens hides the pointer); none ends it.
    void setCursorOverride(const std::optional<QCursor> &cursor);

    MouseMode mouseMode() const { return m_mode; }
    void setMouseMode(MouseMode mode);

    // When off, wheel events are left to the view's owner (an event filter or the parent).
    bool wheelZoom() const { return m_wheelZoom; }
    void setWheelZoom(bool on) { m_wheelZoom = on; }

    void setBackgroundColor(const QColor &colour);
    // A line shown in the middle of the view instead of a picture that could not be made.
    void setPlaceholderText(const QString &text);

signals:
    // The zoom or the scroll origin changed.
    void viewChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void applyOrigin(const QPoint &origin, bool zoomChanged);
    void updateCursor();

    Picture m_picture;
    ViewRenderer m_renderer;
    double m_zoom = 100;
    QPoint m_origin;
    MouseMode m_mode = MouseMode::Pan;
    bool m_wheelZoom = true;
    std::optional<QCursor> m_fitCursor;
    std::optional<QCursor> m_cursorOverride;
    QCursor m_openHand = QCursor(Qt::OpenHandCursor);
    QCursor m_closedHand = QCursor(Qt::ClosedHandCursor);
    QColor m_background = QColor(200, 200, 200);
    QString m_placeholder;
    bool m_panning = false;
    QPoint m_pressPoint;
    QPoint m_pressOrigin;
};
