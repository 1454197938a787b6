#pragma once

#include <QIcon>

// The small pictures of the comparison windows' flat buttons, drawn at run time.
namespace ViewerIcons {

enum class Glyph { ActualSize, FitToWindow, Overlay, ZoomIn, ZoomOut, FullScreen };

QIcon icon(Glyph glyph);

} // namespace ViewerIcons
