#pragma once

// What the numbers stored in some settings mean. The settings file keeps plain integers (the
// stored bytes must not change), so these enums name the values and the code compares against
// them instead of against literals.

// Where a finished capture goes (CaptureDestination).
namespace OutputDestinations {
enum Destination { ToEditor = 0, ToClipboard = 1, ToSaveAs = 2, ToAutoSave = 3, ToPrinter = 4, Count = 5 };
} // namespace OutputDestinations

// How the editor's mouse selects (SelectMode): dragging the view, or a rectangle, ellipse or
// freehand selection.
enum class SelectionMode { Pan = 0, Rectangle = 1, Ellipse = 2, Freehand = 3 };
constexpr int SelectionModeCount = 4;

// The unit of the print window's margins and sizes (Print_Unit).
enum class PrintUnit { Inches = 0, Centimetres = 1 };
