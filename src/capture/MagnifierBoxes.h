#pragma once

#include "platform/picture/Picture.h"

#include <QPoint>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include <array>
#include <vector>

class CaptureOverlay;

// The magnifier boxes of the rectangle and freehand overlays: two identical panels in opposite
// corners of the capture panel's monitor, one shown at a time, each with a 5× zoom of the
// working picture around the pointer, a coordinate read-out and the mode's help lines. The box
// the pointer comes near gives way to the other.

inline constexpr QSize MagnifierBoxSize(204, 354);
inline constexpr int MagnifierZoom = 5;
inline constexpr int MagnifierViewSize = 200;

// Box 1 at the top-left corner of `monitor`, box 2 with its right and bottom edges on the
// monitor's; same coordinates as `monitor`.
std::array<QRect, 2> magnifierBoxRects(const QRect &monitor, QSize boxSize = MagnifierBoxSize);

// `point` lies within `box` grown by 50 pixels on every side, edges included.
bool nearMagnifierBox(QPoint point, const QRect &box);

struct MagnifierVisibility {
    bool box1 = false;
    bool box2 = false;
    // Box 1 was brought up because neither box showed; it is painted at once.
    bool repaintBox1 = false;
};
// The placement rule at a pointer move: the box the pointer comes near hides and the other
// shows (a hidden box counts as one that may take over); with neither shown, box 1 shows.
MagnifierVisibility placeMagnifierBoxes(
    QPoint pointer, const std::array<QRect, 2> &boxes, MagnifierVisibility current);

// The monitor (screen coordinates) that holds `panel`, the capture panel: the one holding the
// centre of its frame. The first monitor when there is no panel.
QRect panelMonitor(const std::vector<QRect> &monitors, const QWidget *panel);

// The zoom view: a 40 × 40 block of the picture centred on one pixel, enlarged 5× without
// smoothing; what lies outside the picture shows black.
class MagnifierZoomView : public QWidget {
    Q_OBJECT
public:
    MagnifierZoomView(const Picture &picture, QWidget *parent);
    void setCentre(QPoint centre);
    QPoint centre() const { return m_centre; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const Picture &m_picture;
    QPoint m_centre;
};

// One box: the zoom view on top, the blue information panel below with the read-out strip and
// the help lines.
class MagnifierBox : public QWidget {
    Q_OBJECT
public:
    MagnifierBox(const Picture &picture, const QStringList &helpLines, QWidget *parent);

    void setReadout(const QString &text);
    const QString &readout() const { return m_readout; }
    MagnifierZoomView &zoomView() { return *m_zoom; }
    // Where the strip lies in the box, to repaint it alone.
    static QRect readoutRect() { return QRect(4, 204, 196, 18); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    MagnifierZoomView *m_zoom;
    QStringList m_helpLines;
    QString m_readout;
};

// The pair of boxes on an overlay, placed on `monitor` (desktop coordinates). Both start hidden.
class MagnifierBoxes {
public:
    MagnifierBoxes(CaptureOverlay &overlay, const QRect &monitor, const QStringList &helpLines);

    // The placement rule for a pointer at `pointer` (desktop coordinates).
    void place(QPoint pointer);
    // The read-out of both boxes.
    void setReadout(const QString &text);
    // The pixel the zoom views centre on; the visible one repaints.
    void setCentre(QPoint centre);
    void hideBoth();

    const std::array<QRect, 2> &rects() const { return m_rects; }
    MagnifierBox &box(int index) { return *m_boxes[std::size_t(index)]; }
    bool visible(int index) const { return m_visible[std::size_t(index)]; }

private:
    void setVisible(int index, bool visible);

    CaptureOverlay &m_overlay;
    std::array<QRect, 2> m_rects;
    std::array<MagnifierBox *, 2> m_boxes {};
    std::array<bool, 2> m_visible {};
};
