#pragma once

#include "platform/picture/Picture.h"

#include <vector>

// Measuring how far a window's content moved between two shots of it, by pixel signatures: a
// fixed set of pixels sampled from the shot before the step is looked for in the shot after it,
// moved up (or left) by each offset in turn; the first offset where every sample matches wins.

// The captured area of the window in desktop coordinates, scroll bars already left out: the
// shots are (right − left + 1) × (bottom − top + 1) pixels.
struct ScrollArea {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }   // W'
    int height() const { return bottom - top; }  // H'
};

enum class SignatureSet { A, B, C };

// Sample positions relative to the shots, in the order they are compared.
struct SignatureSamples {
    std::vector<int> x;
    std::vector<int> y;
};
SignatureSamples verticalSamples(const ScrollArea &area, SignatureSet set);
SignatureSamples horizontalSamples(const ScrollArea &area, SignatureSet set);

// The vertical step: the first offset d from `firstOffset` to half the height at which the
// samples of `before` appear in `after` moved up by d. d when 0 < d < half, else −1. Pixels
// outside a shot read as one invalid value, equal only to itself.
int findVerticalStep(const Picture &before, const Picture &after, const ScrollArea &area, SignatureSet set,
    int firstOffset = 0);
// The same leftwards, from 0 to half the width.
int findHorizontalStep(const Picture &before, const Picture &after, const ScrollArea &area, SignatureSet set);

// Rows at the top (bottom) of two same-sized shots that are identical in both over their first
// `columns` pixels (all when −1): once the content between them moved, a header (footer) that
// stays in place.
int identicalTopRows(const Picture &before, const Picture &after, int columns = -1);
int identicalBottomRows(const Picture &before, const Picture &after, int columns = -1);
