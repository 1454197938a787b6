#pragma once

#include "platform/imaging/CanvasResize.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

// The arithmetic of the size dialogs (resize, canvas size and expand canvas, selection size),
// apart from their widgets.
namespace SizeRules {

// What the number boxes accept: an optional sign and decimal digits, or hexadecimal digits after
// a leading "$" (the notation the program's number boxes have always taken). None for anything
// else or a value outside int.
std::optional<int> wholeNumber(const QString &text);

// The standard sizes offered by the resize and selection-size lists, after their prompt entry.
QStringList standardSizeEntries();
QString standardSizePrompt();

// An entry "W x H" split at its first "x": the trimmed text before it, and at most ten characters
// after it, trimmed. A part that is no number takes 800 (width) or 600 (height).
QSize parseSizeEntry(const QString &entry);

// The resize dialog keeps the proportions of the picture (ow × oh): the other box for a typed
// value, round(v × other / this), or none when this side of the picture is 0.
std::optional<int> proportionalSide(int typed, int thisSide, int otherSide);
// Fits a width and height to the picture's proportions by recomputing the side that would
// stretch the picture (sides under 2 count as 2).
QSize fitToProportions(QSize wanted, QSize picture);
// A standard size entry for the resize boxes: fitted, and never below 5 pixels a side.
QSize resizeBoxesForEntry(const QString &entry, QSize picture);

// The canvas dialog's anchor buttons 1..9, row by row from the top left.
Imaging::Anchor horizontalAnchor(int button);
Imaging::Anchor verticalAnchor(int button);
// The new canvas for the typed numbers, or none when the picture stays as it is: expand mode adds
// them when either is positive; size mode takes them when both are.
std::optional<QSize> canvasTarget(bool expandMode, QSize picture, int width, int height);

// Removes every " (Last Use)", whatever its letter case.
QString withoutLastUse(QString entry);
QString lastUseEntry(int width, int height);
// The selection the selection-size dialog makes for w × h: from the old selection's top-left
// corner, moved back inside the picture at the right and bottom (and cut at the picture's size);
// centred without a selection, where the corners may lie outside the picture.
QRect sizedSelection(QSize picture, const std::optional<QRect> &oldBox, int width, int height);

} // namespace SizeRules
