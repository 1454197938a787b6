#pragma once

#include <QIcon>
#include <QPixmap>

// The pictures of the panel's buttons, menu items and tray icon, painted by the program itself.
namespace PanelIcons {

enum class Glyph {
    ActiveWindow, WindowObject, Rectangle, Freehand, FullScreen, Web, Magnifier, Picker,
    // The output button shows the destination: editor, clipboard, file, automatic save, printer.
    ToEditor, ToClipboard, ToFile, ToAutoSave, ToPrinter,
    Settings, OpenFile, Help, About, Exit,
    Program,
};

QIcon icon(Glyph glyph);
// The program's picture painted at `size` × `size` pixels (the installed icons).
QPixmap programPicture(int size);
// The output button's picture for a destination code (0..4).
QIcon destinationIcon(int destination);
// The picture of a drop-down button: the item's picture with a small arrow beside it (24 × 16).
QIcon withDropDownArrow(const QIcon &icon);

} // namespace PanelIcons
