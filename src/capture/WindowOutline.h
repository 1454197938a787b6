#pragma once

#include "common/CapturedPicture.h"
#include "platform/desktop/WindowSnapshot.h"
#include "platform/picture/Picture.h"

#include <QRect>
#include <QRegion>

// One window prepared for capture: its bounds and its visible shape, both in desktop
// coordinates and cut to the virtual desktop.
struct TMyWinObject {
    WindowId Handle;
    QRect Bounds;
    QRegion Outline;
};

// The outline of `window` as the snapshot holds it. `desktop` is the virtual desktop in screen
// coordinates. A shaped window keeps its shape; any other window is its rectangle, with rounded
// corners only on systems that draw them (IsNT6) for a window with a title bar that is not
// maximised, when `roundCornersAllowed`. A window the snapshot does not hold gives empty
// bounds and outline.
TMyWinObject BuildWindowOutline(
    const WindowSnapshot &snapshot, WindowId window, bool roundCornersAllowed, const QRect &desktop);
// The same with the rounded-corner rule chosen by the caller instead of IsNT6().
TMyWinObject BuildWindowOutline(const WindowSnapshot &snapshot, WindowId window, bool roundCornersAllowed,
    const QRect &desktop, bool systemRoundsCorners);

// The area of a rounded rectangle from (left, top) to (right, bottom), right and bottom
// exclusive, whose corners are quarters of a cornerWidth × cornerHeight ellipse.
QRegion roundedRectRegion(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight);

// The effect settings that decide what fills the area outside a cut-out outline.
struct CutOutSettings {
    bool useEffects = false;
    bool useDropShadow = false;
    bool useTornEdge = false;
};

// The colour outside an outline: the effects key colour when effects with a
// drop shadow or torn edge will run and need to find that area, else white.
QRgb cutOutFillColor(const CutOutSettings &settings);

// Cuts `outline` (desktop coordinates) out of the frozen desktop and returns the part inside
// `crop` (desktop coordinates, right and bottom exclusive) as a new picture: the frozen pixels
// inside the outline, the fill colour everywhere else. Its shape holds the fill colour as the key
// colour and the outline in the result's coordinates, with the result's rectangle as its frame.
CapturedPicture CutOutByOutline(
    const Picture &frozen, const QRegion &outline, const QRect &crop, const CutOutSettings &settings);
