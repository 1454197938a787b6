/*
 * Turns one window of a snapshot into a capture candidate, and later cuts such an outline out of
 * the frozen desktop. BuildWindowOutline clips the window's shape or rectangle to the desktop,
 * rounds its corners through roundedRectRegion when the rule allows, and moves bounds and outline
 * into desktop coordinates. CutOutByOutline then copies the frozen pixels inside the outline into
 * a crop-sized picture filled with the colour cutOutFillColor picks, and records the outline and
 * frame that later effects rely on.
 */
#include "capture/WindowOutline.h"

#include "capture/DesktopGeometry.h"

#include <algorithm>
#include <cstring>

TMyWinObject BuildWindowOutline(
    const WindowSnapshot &snapshot, WindowId window, bool roundCornersAllowed, const QRect &desktop)
{
    return BuildWindowOutline(snapshot, window, roundCornersAllowed, desktop, IsNT6());
}

TMyWinObject BuildWindowOutline(const WindowSnapshot &snapshot, WindowId window, bool roundCornersAllowed,
    const QRect &desktop, bool systemRoundsCorners)
{
    TMyWinObject result;
    result.Handle = window;
    const WindowNode *node = snapshot.find(window);
    if (!node)
        return result;
    // Clamping every rectangle's edges into the desktop is the same as intersecting with it.
    if (node->shaped) {
        result.Outline = node->region.intersected(desktop);
        result.Bounds = result.Outline.boundingRect().intersected(desktop);
    } else {
        result.Bounds = node->bounds.intersected(desktop);
        const bool rounded = roundCornersAllowed && systemRoundsCorners && node->isTopLevel()
            && node->hasCaption() && !node->maximized;
        if (rounded && !result.Bounds.isEmpty()) {
            // The rounded outline reaches one pixel past the bounds on the right and bottom.
            const QRect &b = result.Bounds;
            // Right and bottom here are exclusive, so bounds at (100, 50) of 200 × 100 give 301
            // and 151, and the region covers x 100 to 300, one column past bounds.right() of 299.
            result.Outline = roundedRectRegion(
                b.left(), b.top(), b.left() + b.width() + 1, b.top() + b.height() + 1, 11, 11);
        } else {
            result.Outline = QRegion(result.Bounds);
        }
    }
    result.Outline.translate(-desktop.topLeft());
    // An empty intersection becomes a null rectangle instead of being shifted, so it keeps no
    // stray position.
    if (result.Bounds.isEmpty())
        result.Bounds = QRect();
    else
        result.Bounds.translate(-desktop.topLeft());
    return result;
}

QRegion roundedRectRegion(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight)
{
    const int width = right - left;
    const int height = bottom - top;
    if (width <= 0 || height <= 0)
        return QRegion();
    // The corner is cut to the rectangle, so a rectangle 6 wide with corner 11 gets ew 6 and rx 3,
    // and the cross's upright bar has width 0.
    const int ew = std::min(cornerWidth, width);
    const int eh = std::min(cornerHeight, height);
    const int rx = ew / 2;
    const int ry = eh / 2;
    // A cross through the middle, and an ellipse in each corner for the rounded parts.
    QRegion region(left + rx, top, width - 2 * rx, height);
    region += QRect(left, top + ry, width, height - 2 * ry);
    region += QRegion(QRect(left, top, ew, eh), QRegion::Ellipse);
    region += QRegion(QRect(right - ew, top, ew, eh), QRegion::Ellipse);
    region += QRegion(QRect(left, bottom - eh, ew, eh), QRegion::Ellipse);
    region += QRegion(QRect(right - ew, bottom - eh, ew, eh), QRegion::Ellipse);
    return region;
}

QRgb cutOutFillColor(const CutOutSettings &settings)
{
    if (settings.useEffects && (settings.useDropShadow || settings.useTornEdge))
        return DefaultEffectsKeyColor;
    return qRgb(255, 255, 255);
}

CapturedPicture CutOutByOutline(
    const Picture &frozen, const QRegion &outline, const QRect &crop, const CutOutSettings &settings)
{
    CapturedPicture captured;
    const QRgb fill = cutOutFillColor(settings);
    PictureShape &shape = captured.shape;
    shape.keyColor = fill;

    // The outline is held to the frozen picture so the row reads below stay inside it; an outline
    // wholly off the desktop leaves outlineValid false.
    const QRegion clip = outline.intersected(frozen.rect());
    shape.outline = clip;
    shape.outlineValid = !clip.isEmpty();

    Picture &result = captured.picture;
    // The whole result starts as the fill colour; only pixels inside both the outline and the crop
    // are overwritten.
    result = Picture(crop.width(), crop.height(), false, fill);
    result.setDpi(frozen.dpiX(), frozen.dpiY());
    if (!result.isEmpty()) {
        for (const QRect &rect : clip.intersected(crop)) {
            for (int y = rect.top(); y <= rect.bottom(); ++y) {
                const QRgb *from = frozen.constRow(y) + rect.left();
                QRgb *to = result.row(y - crop.top()) + (rect.left() - crop.left());
                // A picture with alpha has its copied pixels forced opaque; without alpha each
                // span is a plain row copy.
                if (frozen.hasAlpha()) {
                    for (int x = 0; x < rect.width(); ++x)
                        to[x] = from[x] | 0xff000000u;
                } else {
                    std::memcpy(to, from, std::size_t(rect.width()) * sizeof(QRgb));
                }
            }
        }
    }
    // Only a valid outline is moved into the result's coordinates and given a frame; otherwise
    // fits() stays false.
    if (shape.outlineValid) {
        shape.frame = QRect(0, 0, result.width(), result.height());
        shape.outline.translate(-crop.topLeft());
    }
    return captured;
}
