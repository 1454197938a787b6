#pragma once

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRegion>
#include <QSize>

// The magnifying lens, apart from any window: its size, place and outline from the magnifier
// settings, and what it shows of a monitor's enlarged picture. The lens moves by one block copy
// out of that picture, prepared once. Coordinates are those of one frame of reference (the
// desktop's, say); monitors, pointer and lens must all be given in it.
namespace MagnifierLens {

enum class Shape { Rectangle, RoundedRectangle, Ellipse };

// MagnifierRatio 0, 1, 2 and any other: 1.5, 2, 2.5 and 3 times.
double zoomFactor(int magnifierRatio);
// MagnifierSize 0..8: the side of the square lens; any other: 0, the lens covers the monitor.
int lensSide(int magnifierSize);
// MagnifierShape 0, 1 and any other; a lens that covers the monitor is always a rectangle.
Shape shape(int magnifierShape, bool wholeMonitor);
// The window region that gives a lens of `size` its outline; empty for the rectangle (no region).
QRegion outline(Shape shape, QSize size);

// The size of a picture of `size` enlarged by `factor`, rounded with halves to even.
QSize zoomedSize(QSize size, double factor);

// Where the lens lies: a square of `side` centred on the pointer, or (side 0) the monitor.
QRect lensRect(QPoint pointer, int side, const QRect &monitor);

// The fractions of the lens that sit before the pointer: the middle for a square lens; for a
// lens that covers the monitor, the pointer's fraction of the monitor, so the lens pans from
// the monitor's left edge to its right edge as the pointer crosses it.
QPointF anchor(bool wholeMonitor, QPoint pointer, const QRect &monitor);

// The block a lens of `lens` size copies out of the monitor's enlarged picture (of `zoomed`
// size): from `source` in that picture to `target` in the lens, `size` pixels (which may reach
// beyond the lens or be empty). `pointer` is relative to the monitor's top-left corner.
struct Block {
    QPoint source;
    QPoint target;
    QSize size;
};
Block block(QSize lens, QSize zoomed, QPoint pointer, double factor, QPointF anchor);

// The lens's picture: the block out of `zoomed`, grey RGB(128, 128, 128) wherever the lens
// shows nothing of the monitor. `lens` is RGB32 and keeps its size.
void paint(QImage &lens, const QImage &zoomed, const Block &block);

inline constexpr QRgb Grey = 0xff808080;

} // namespace MagnifierLens
