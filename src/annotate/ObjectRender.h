#pragma once

#include "annotate/DrawingObject.h"

#include <QImage>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>

#include <memory>
#include <span>

class QPainter;
class QTextDocument;

// How the drawing board's objects look: one set of rules for the picture the board hands back on
// OK and for what it shows on screen. Everything is drawn at a scale factor f (device pixel =
// picture pixel × f); line widths, the arrow head and shadows scale with it, the 20 × 20 corner
// ellipse of rounded boxes does not.
namespace ObjectRender {

// The arrow head's half width q, barb distance r and notch distance s for a pen width, × f and
// truncated.
struct ArrowSizes {
    int q = 0;
    int r = 0;
    int s = 0;
    bool operator==(const ArrowSizes &) const = default;
};
ArrowSizes arrowSizes(int penWidth, double f);

// The head at `end` of a line from `start`: tip, barb, notch, barb; `notch` is where the line
// itself stops.
struct ArrowHead {
    QPolygonF polygon;
    QPointF notch;
};
ArrowHead arrowHead(QPointF start, QPointF end, int penWidth, double f);

// The text box's content laid out with its default font, alignment and line spacing, wrapped to
// the box's inner width (in picture pixels).
std::unique_ptr<QTextDocument> textDocument(const DrawingObject &object);
// The box a text box's text is laid out in, inside its frame, in picture pixels.
QRectF textArea(const DrawingObject &object);

// Paints the object (not its shadow) onto a painter whose coordinates are device pixels. A
// highlighter's area is AND-ed into what lies beneath only where the device supports raster
// operations (raster images and the screen's backing store).
void paintObject(QPainter &painter, const DrawingObject &object, double f);
// Every device pixel paintObject may touch, outline and arrow head included.
QRectF paintedBounds(const DrawingObject &object, double f);

// The object's soft shadow at factor f as a premultiplied image of its shade, or a null image
// when the object casts none; `topLeft` receives its place in device pixels.
QImage shadowImage(const DrawingObject &object, double f, QPoint *topLeft);

// Renders one object with its shadow into a picture drawn at factor f, blended at its opacity.
// The picture keeps its size: what lies outside is cut off.
void renderObject(Picture &canvas, const DrawingObject &object, double f);

// The picture with every object rendered into it in order. With anti-aliasing the objects are
// drawn at twice the size onto a doubled copy of the picture, which is then reduced by averaging
// each 2 × 2 block, so pixels no object touches come back unchanged.
Picture renderObjects(const Picture &background, std::span<const DrawingObject> objects, bool antiAlias);

} // namespace ObjectRender
