#pragma once

#include "capture/CaptureOverlay.h"
#include "capture/MagnifierBoxes.h"

#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

class TProgramSettings;

// The freehand capture: the user draws a closed path over the frozen desktop, by dragging, by
// clicking point after point, or with Space at the pointer, and the inside of the path is
// captured (every looped part of it); the rest of the path's bounding box becomes the key colour
// or white. A path closes when the button is let go, or Space adds a point, within 3 pixels of
// its start, or with a double click or Enter. The result is dressed with the caption, the drop
// shadow and watermark, never a torn edge. A release of another button or Esc cancels.
//
// The path and the rubber band to the pointer are XOR-drawn into the frozen picture itself so
// the magnifier shows them; a small cross marks the start in the magnifier before the first
// point.
class TCaptureFreeHand : public CaptureOverlay {
    Q_OBJECT
public:
    // `panelMonitor`: the monitor (screen coordinates) of the capture panel, where the
    // magnifier boxes sit; see panelMonitor().
    TCaptureFreeHand(DesktopServices &desktop, TProgramSettings &settings,
        const QRect &panelMonitor, QWidget *parent = nullptr);
    ~TCaptureFreeHand() override;

    static QStringList helpLines();
    // "X , Y = 10 , 20": the read-out under the magnifier.
    static QString readout(QPoint pointer);
    // How long the overlay stays up, taking no input, once the capture is complete.
    static constexpr int CloseDelayMs = 100;

    // The capture; none until the user completes one, and none after a cancel.
    const std::optional<CapturedPicture> &result() const { return m_result; }
    std::optional<CapturedPicture> takeCapture() override { return std::exchange(m_result, std::nullopt); }

    // State, in desktop coordinates.
    const std::vector<QPoint> &pathPoints() const { return m_path; }
    // The rubber band as drawn: from the pointer to the path's last point.
    std::optional<std::pair<QPoint, QPoint>> rubberBand() const { return m_rubberBand; }
    std::optional<QPoint> startMarker() const { return m_startMarker; }
    QPoint lastMouse() const { return m_lastMouse; }
    bool drawing() const { return m_drawing; }
    bool finishing() const { return m_finishing; }
    MagnifierBoxes &magnifiers() { return m_boxes; }
    // The working picture without any of the traces, as it was when the overlay showed.
    const Picture &cleanCopy() const { return m_clean; }

protected:
    void overlayMouseMove(QPoint position) override;
    void overlayMousePress(QPoint position, QMouseEvent *event) override;
    void overlayMouseRelease(QPoint position, QMouseEvent *event) override;
    void overlayDoubleClick(QPoint position, QMouseEvent *event) override;
    bool overlayKeyPress(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void leftPress(QPoint position);
    // A double click or Enter: closes a path of more than two points with its first point.
    bool closeWithFirstPoint();
    void finish();
    void xorStartMarker(QPoint at);
    void xorSegment(QPoint from, QPoint to);
    QPoint pointer();
    void damage(const QRegion &area);

    TProgramSettings &m_settings;
    MagnifierBoxes m_boxes;
    Picture m_clean;

    std::vector<QPoint> m_path;
    std::optional<std::pair<QPoint, QPoint>> m_rubberBand;
    std::optional<QPoint> m_startMarker;
    QPoint m_lastMouse;
    std::optional<CapturedPicture> m_result;
    bool m_drawing = false;
    bool m_finishing = false;
    // A move the keys made and handled at once; the window system's report of it is dropped.
    std::optional<QPoint> m_keyMoveReported;
};
