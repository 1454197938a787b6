#pragma once

#include <QPoint>

#include <functional>
#include <memory>
#include <optional>

class CaptureOverlay;
class TMainWin;

// The command slots, shared by the panel buttons, the tray items and the hotkeys.
namespace CaptureSlot {
inline constexpr int ActiveWindow = 1;
inline constexpr int WindowObject = 2;
inline constexpr int Rectangle = 3;
inline constexpr int Freehand = 4;
inline constexpr int FullScreen = 5;
inline constexpr int ScrollingWindow = 6;
inline constexpr int Magnifier = 7;
inline constexpr int ColorPicker = 8;
inline constexpr int Count = 8;
} // namespace CaptureSlot

// An interactive capture mode or screen tool, supplied by the part of the program that owns its
// overlay. The controller creates the overlay, fills its frozen desktop, shows it modally and
// takes what it produced through CaptureOverlay::takeCapture (window/object, rectangle and
// freehand: the picture dressed with effects and caption by the overlay, with its shape):
//
//     controller.wireMode(CaptureSlot::Rectangle,
//         {.create = [&](QPoint pointer) { return std::make_unique<TRectangleCapture>(...); }});
//
// Until a slot is wired, its button and menu items stay disabled and its hotkey does nothing.
struct CaptureModeHooks {
    // Creates the overlay, hidden; `pointer` is where the mouse was when the command started.
    std::function<std::unique_ptr<CaptureOverlay>(QPoint pointer)> create;
    // Scrolling window: the editor the overlay assembled its picture in; none when cancelled.
    std::function<std::unique_ptr<TMainWin>(CaptureOverlay &overlay)> takeEditor;
};
