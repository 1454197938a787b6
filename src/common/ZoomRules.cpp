/*
 * Implements the editor's zoom arithmetic. It computes fit and fill zooms from the view,
 * scroll-bar and picture sizes. It steps through the fixed zoom stops, with the stop nearest the
 * fit zoom replaced by it. ViewMapping converts between view and picture coordinates. Every
 * conversion goes through scale and centringOffset, so a zoomed picture smaller than the view on
 * an axis is centred on that axis.
 */
#include "common/ZoomRules.h"

#include <QRectF>

#include <algorithm>
#include <cmath>

namespace ZoomRules {

double FillZoom(const FitInput &in)
{
    if (in.picture.width() <= 0 || in.picture.height() <= 0)
        return 100;
    // The room for the picture excludes both scroll bars. For a 1000×800 view, 17×17 bars and a
    // 2000×1000 picture, width gives 0.4915 and height 0.783, so the zoom is 49.15.
    const double byWidth = double(in.view.width() - in.scrollBars.width()) / in.picture.width();
    const double byHeight = double(in.view.height() - in.scrollBars.height()) / in.picture.height();
    return std::min(std::min(byWidth, byHeight) * 100.0, MaxZoom);
}

double FitZoom(const FitInput &in)
{
    if (in.picture.width() <= 0 || in.picture.height() <= 0)
        return 100;
    // A picture that fits the room left by the scroll bars stays at 100, so small pictures are
    // never enlarged.
    if (in.picture.width() <= in.view.width() - in.scrollBars.width()
        && in.picture.height() <= in.view.height() - in.scrollBars.height())
        return 100;
    return FillZoom(in);
}

namespace {

std::array<double, ZoomSteps.size()> stopsWith(double fitZoom)
{
    std::array<double, ZoomSteps.size()> stops = ZoomSteps;
    // A fit zoom at or below the smallest stop, at or above the maximum, or NaN leaves the stops
    // unchanged.
    if (!(fitZoom > 2 && fitZoom < MaxZoom))
        return stops;
    for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
        if (ZoomSteps[i] <= fitZoom && fitZoom <= ZoomSteps[i + 1]) {
            // The nearer neighbour is replaced, the larger one on a tie. A fit zoom of 45 lies
            // equally far from 40 and 50, so 50 becomes 45; a fit zoom of 42 replaces 40.
            const std::size_t c = ZoomSteps[i + 1] - fitZoom <= fitZoom - ZoomSteps[i] ? i + 1 : i;
            stops[c] = fitZoom;
            break;
        }
    }
    return stops;
}

} // namespace

double NextZoomIn(double current, double fitZoom)
{
    // The stops stay ascending because the fit zoom lies between its neighbours, so the first stop
    // above current is the next one.
    for (double stop : stopsWith(fitZoom)) {
        if (stop > current)
            return stop;
    }
    // At or above the largest stop the zoom stays.
    return current;
}

double NextZoomOut(double current, double fitZoom)
{
    const auto stops = stopsWith(fitZoom);
    for (auto it = stops.rbegin(); it != stops.rend(); ++it) {
        if (*it < current)
            return *it;
    }
    return current;
}

} // namespace ZoomRules

QSize ViewMapping::zoomedSize() const
{
    // Rounded to nearest with halves away from zero, so 333 pixels at 50 % give 167.
    return QSize(int(std::lround(picture.width() * scale())), int(std::lround(picture.height() * scale())));
}

QPoint ViewMapping::centringOffset() const
{
    const QSize z = zoomedSize();
    // Integer division halves the spare room, rounding down; when the picture is larger than the
    // view, the negative room gives 0.
    return QPoint(std::max(0, (viewport.width() - z.width()) / 2), std::max(0, (viewport.height() - z.height()) / 2));
}

QPoint ViewMapping::maxOrigin() const
{
    const QSize z = zoomedSize();
    return QPoint(std::max(0, z.width() - viewport.width()), std::max(0, z.height() - viewport.height()));
}

QPoint ViewMapping::clampOrigin(const QPoint &o) const
{
    const QPoint m = maxOrigin();
    return QPoint(std::clamp(o.x(), 0, m.x()), std::clamp(o.y(), 0, m.y()));
}

QPointF ViewMapping::viewToPicture(const QPointF &v) const
{
    const QPoint off = centringOffset();
    return QPointF((v.x() - off.x() + origin.x()) / scale(), (v.y() - off.y() + origin.y()) / scale());
}

QPointF ViewMapping::pictureToView(const QPointF &p) const
{
    const QPoint off = centringOffset();
    return QPointF(p.x() * scale() - origin.x() + off.x(), p.y() * scale() - origin.y() + off.y());
}

QPoint ViewMapping::originForZoomAboutCentre(double newZoom) const
{
    const QPoint centre(viewport.width() / 2, viewport.height() / 2);
    // The picture point under the centre is found at the current zoom. The new origin is chosen to
    // put it back under the centre at newZoom, using the new zoom's centring offset, and is then
    // clamped.
    const QPointF p = viewToPicture(centre);
    ViewMapping next = *this;
    next.zoom = newZoom;
    const QPoint off = next.centringOffset();
    const QPoint wanted(int(std::lround(p.x() * next.scale())) - centre.x() + off.x(),
                        int(std::lround(p.y() * next.scale())) - centre.y() + off.y());
    return next.clampOrigin(wanted);
}

ViewMapping ViewMapping::zoomedTo(const QRectF &box, const QSize &viewport, const QSize &picture)
{
    ViewMapping m;
    m.viewport = viewport;
    m.picture = picture;
    // The smaller of the two ratios wins, so the whole box fits: a 200×100 box in an 800×600
    // viewport gives min(600, 400) = 400 %.
    m.zoom = std::min(viewport.height() / (box.height() / 100.0), viewport.width() / (box.width() / 100.0));
    // A box side of zero gives an infinite ratio on that axis; this cap keeps the result at most
    // MaxZoom.
    m.zoom = std::min(m.zoom, ZoomRules::MaxZoom);
    const QPointF centre = box.center();
    const QPoint off = m.centringOffset();
    // The box centre is scaled to view pixels and placed at the viewport's middle; the centring
    // offset is added because the conversions subtract it.
    m.origin = m.clampOrigin(QPoint(int(std::lround(centre.x() * m.scale())) - viewport.width() / 2 + off.x(),
                                    int(std::lround(centre.y() * m.scale())) - viewport.height() / 2 + off.y()));
    return m;
}
