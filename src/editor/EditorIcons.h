#pragma once

#include <QCursor>
#include <QIcon>

// Pictures of the editor's toolbar buttons and its own pointer shapes, drawn at run time so the
// editor needs no image files.
namespace EditorIcons {

enum class Glyph {
    Open, Save, Pan, Rectangle, Circle, Freehand, ZoomIn, ZoomOut, ZoomTo, Crop, Cut, Copy, Paste,
    Draw, Caption, Edge, Resize, Email, Print, Close
};

QIcon icon(Glyph glyph);

// "crMyOpenHand", "crMyCloseHand" and "crMyFreeHand".
QCursor openHand();
QCursor closedHand();
QCursor freeHand();

} // namespace EditorIcons
