#pragma once

#include "common/ZoomRules.h"
#include "editor/Selection.h"

#include <QPainterPath>
#include <QRectF>

#include <array>

class QPainter;

// Drawing of the selection over the view: the outside darkened, a dashed black-and-white outline
// whose dashes move (the offset advances with a timer), and the grips of a rectangle or ellipse.
namespace SelectionPainter {

// Half the side of a grip, in view pixels.
inline constexpr int GripRadius = 4;

// The selection's outline in view coordinates (pixel edges, so a one-pixel selection is a square).
QPainterPath outline(const Selection &selection, const ViewMapping &mapping);
// The eight grips, clockwise from the top-left corner, in view coordinates. Their order matches
// the edges they pull: corners pull two edges, sides one.
std::array<QRectF, 8> grips(const QRect &frame, const ViewMapping &mapping);
// Edge bits (1 left, 2 top, 4 right, 8 bottom) pulled by grip i.
int gripEdges(int index);

void paint(QPainter &painter, const Selection &selection, const ViewMapping &mapping, int dashOffset,
           bool showGrips);
// A rubber band for select-and-zoom (picture pixels, inclusive).
void paintRubberBand(QPainter &painter, const QRect &box, const ViewMapping &mapping, int dashOffset);

} // namespace SelectionPainter
