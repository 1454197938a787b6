#pragma once

#include "capture/CaptureOverlay.h"
#include "capture/MagnifierBoxes.h"

#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

class TProgramSettings;

// The rectangle capture: over the frozen desktop a crosshair follows the pointer until the first
// press, then a rubber band from that corner. A drag, or a click, a move and a second click,
// chooses the rectangle; Enter and Space stand for the button and the arrow keys move the
// pointer one pixel. The result holds the frozen pixels of the band, both corners included,
// dressed with the caption, edge effects and caption bar. A release of another button or Esc
// cancels.
//
// The crosshair and the band are XOR-drawn into the frozen picture itself, so the magnifier
// shows them; the size label is drawn over the picture on the overlay only.
class TRectangleCapture : public CaptureOverlay {
    Q_OBJECT
public:
    // `panelMonitor`: the monitor (screen coordinates) of the capture panel, where the magnifier
    // boxes sit; see panelMonitor().
    TRectangleCapture(DesktopServices &desktop, TProgramSettings &settings,
        const QRect &panelMonitor, QWidget *parent = nullptr);
    ~TRectangleCapture() override;

    static QStringList helpLines();

    // The capture; none until the user completes one, and none after a cancel.
    const std::optional<CapturedPicture> &result() const { return m_result; }
    std::optional<CapturedPicture> takeCapture() override { return std::exchange(m_result, std::nullopt); }

    // State shown on the overlay, in desktop coordinates.
    std::optional<QPoint> anchor() const { return m_anchor; }
    std::optional<QPoint> endPoint() const { return m_endPoint; }
    std::optional<QPoint> crossPos() const { return m_crossPos; }
    // The band as drawn: from the anchor to the end corner, not normalised.
    std::optional<std::pair<QPoint, QPoint>> drawnRect() const { return m_drawnRect; }
    std::optional<QRect> sizeLabelRect() const { return m_sizeLabelRect; }
    const QString &sizeLabel() const { return m_sizeLabel; }
    QPoint lastMouse() const { return m_lastMouse; }
    MagnifierBoxes &magnifiers() { return m_boxes; }

protected:
    void overlayMouseMove(QPoint position) override;
    void overlayMousePress(QPoint position, QMouseEvent *event) override;
    void overlayMouseRelease(QPoint position, QMouseEvent *event) override;
    void overlayDoubleClick(QPoint position, QMouseEvent *event) override;
    bool overlayKeyPress(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void leftPress(QPoint position);
    void leftRelease(QPoint position);
    void complete();
    void drawSizeLabel();
    void eraseSizeLabel();
    // The pointer in desktop coordinates, as the keys act on it.
    QPoint pointer();
    void damage(const std::vector<QRect> &areas);
    void damage(const QRect &area);

    TProgramSettings &m_settings;
    MagnifierBoxes m_boxes;

    std::optional<QPoint> m_anchor;
    std::optional<QPoint> m_endPoint;
    std::optional<std::pair<QPoint, QPoint>> m_drawnRect;
    std::optional<QPoint> m_crossPos;
    std::optional<QRect> m_sizeLabelRect;
    QString m_sizeLabel;
    QPoint m_lastMouse;
    std::optional<CapturedPicture> m_result;

    // The position the marks were last drawn for; a repeated move there changes nothing.
    std::optional<QPoint> m_settledAt;
    bool m_completing = false;
};
