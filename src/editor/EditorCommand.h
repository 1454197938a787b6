#pragma once

#include <QString>

#include <functional>

// Every command the editor offers in its menus, toolbar and context menus. One id stands for
// one command wherever it appears; its key works through the window, whatever item shows it.
enum class EditorCommand {
    // File
    Open, SaveAs, SaveSelectionAs, Email, Print, Close,
    // Edit
    Undo, Redo, SelectAll, SelectNone, SelectionSize, InvertSelection, Crop, Cut, Copy, Paste, Delete,
    Pixelate, BlurOut, BlackOut,
    RotateLeft, RotateRight, FlipHorizontal, FlipVertical, Resize, CanvasSize, ExpandCanvas,
    BrightnessContrastGamma, HueSaturationLightness, RgbLevels, SharpenBlur, BackgroundTransparency,
    // Draw, Effects
    Draw, Caption, EdgeWatermark, Grayscale, Sepia, Negative,
    // View
    ZoomIn, ZoomOut, ActualSize, FitToWindow,
    Zoom100, Zoom200, Zoom300, Zoom400, Zoom500, Zoom600, Zoom700, Zoom800, Zoom900,
    // Settings, Help
    Settings, Help, About,
    // Selection context menu only
    ZoomToSelection,
    Count
};

struct EditorCommandInfo {
    EditorCommand id;
    const char *name; // the item's name (MenuOpen, MenuCrop, ...)
    QString text;     // the user's text
    QString key;      // as shown beside the item and acted on by the window; empty for none
    // The work belongs to another part of the program, which wires it (TMainWin::wireCommand);
    // until then the item shows but stays disabled.
    bool wiredFromOutside;
};

const EditorCommandInfo &commandInfo(EditorCommand id);

// What another part of the program hands the editor for one of its commands.
struct EditorCommandHook {
    // Runs the command. Returns true when it did its work (for "另存为": a file was written);
    // the close question keeps the window open when the save did not happen.
    std::function<bool()> run;
    // Whether the command is available now; always, when empty.
    std::function<bool()> available;
    // The command opens a modal dialog: the editor keeps DialogShowing set while it runs.
    bool opensDialog = true;
};
