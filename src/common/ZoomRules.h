#pragma once

#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QSize>

#include <array>

// The editor's zoom arithmetic, apart from any widget. Zoom values are percent (100 shows one
// picture pixel per screen pixel).
namespace ZoomRules {

// The zoom stops, ascending.
inline constexpr std::array<double, 22> ZoomSteps = {2,   5,   10,  15,  20,  30,   40,   50,   60,   80,   100,
                                                     125, 150, 175, 200, 300, 500, 700, 1000, 2000, 3000, 5000};
inline constexpr double MaxZoom = 5000;

// What the zoom of a view has to fit: the view's size, the room a vertical scroll bar takes
// (width) and a horizontal one (height), and the picture's size.
struct FitInput {
    QSize view;
    QSize scrollBars;
    QSize picture;
};

// The zoom at which the picture fills the view (up to 5000 %); 100 for a picture with no pixels.
double FillZoom(const FitInput &in);
// FillZoom for pictures larger than the view, 100 for those that fit: shrinks, never enlarges.
double FitZoom(const FitInput &in);
// The next stop above / below `current`, with the stop nearest to `fitZoom` replaced by it
// (a tie replaces the larger stop). Without such a stop the zoom stays.
double NextZoomIn(double current, double fitZoom);
double NextZoomOut(double current, double fitZoom);

} // namespace ZoomRules

// Where a picture appears in a view: picture pixel p shows at view point p × zoom − origin,
// shifted to the middle when the zoomed picture is smaller than the view.
struct ViewMapping {
    QSize viewport;
    QSize picture;
    double zoom = 100; // percent
    QPoint origin;     // ViewX, ViewY: scroll position of the zoomed picture, in view pixels

    double scale() const { return zoom / 100.0; }
    // The zoomed picture's size in view pixels.
    QSize zoomedSize() const;
    // Offset of the picture inside the view when it is smaller than the view (centred).
    QPoint centringOffset() const;
    // The largest scroll origin.
    QPoint maxOrigin() const;
    QPoint clampOrigin(const QPoint &origin) const;

    QPointF viewToPicture(const QPointF &viewPoint) const;
    QPointF pictureToView(const QPointF &picturePoint) const;

    // The origin that, at `newZoom`, keeps the picture point now under the view's centre
    // (halves rounded down) under the centre. ZoomAboutCentre uses it.
    QPoint originForZoomAboutCentre(double newZoom) const;
    // The zoom and origin that show `box` (picture pixels) as large as fits, centred
    // (zoom to selection).
    static ViewMapping zoomedTo(const QRectF &box, const QSize &viewport, const QSize &picture);
};
