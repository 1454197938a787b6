#pragma once

#include <QCursor>

#include <optional>

// The program's own mouse cursors, kept under fixed numbers so that every window can ask for
// one without knowing where it comes from. The capture panel fills the table at start-up and
// again after each capture, tool and dialog; a number without an entry gives the arrow.
namespace CursorTable {

inline constexpr int OpenHand = 1225;
inline constexpr int Magnifier = 1226;
inline constexpr int Magnifier2 = 1227;
inline constexpr int Zoom = 1228;
inline constexpr int Spot = 1229;
inline constexpr int HourGlass = 1230;
inline constexpr int FreeHand = 1231;
inline constexpr int Swallow = 1232;
inline constexpr int Pen = 1233;
inline constexpr int Cross = 1780;
inline constexpr int CloseHand = 1782;

// Installs `cursor` under `number`, or removes the entry when it is empty.
void set(int number, const std::optional<QCursor> &cursor);
// The cursor under `number`, or the arrow.
QCursor cursor(int number);
bool has(int number);

} // namespace CursorTable
