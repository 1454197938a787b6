#pragma once

#include "platform/imaging/PixelRuns.h"
#include "platform/picture/Picture.h"

#include <QRgb>

#include <optional>

// A soft drop shadow cast by the opaque part of a picture onto a grown, transparent canvas.
//
// The canvas grows by G = max(2 × max(|offsetX|, |offsetY|) + trunc(5 × radius), 1) pixels in
// each direction, with the picture at (G div 2, G div 2). The picture's alpha plane is blurred
// with a Gaussian of standard deviation `radius` and shifted by the offset; every pixel that was
// transparent (alpha 0) becomes the shade colour at that blurred alpha, every other pixel keeps
// its colour and alpha.
namespace SoftShadow {

struct Params {
    double radius = 3;
    int offsetX = 3;
    int offsetY = 3;
    QRgb colour = qRgb(0, 0, 0);
    int intensity = 80; // percent
    // When set, source pixels of exactly this colour count as transparent (alpha 0), as if
    // their alpha had been cleared before the shadow; it saves a copy of a large picture.
    std::optional<QRgb> transparentColour;
    // Source pixels inside these runs (row y is source row y) count as transparent too: a shape
    // cut out of a picture the caller need not write to. Not owned; null = none.
    const PixelRuns *transparentRuns = nullptr;
    // The result composited onto white and opaque, as Compositing::flattenOntoWhite leaves it,
    // in the same pass over the rows.
    bool flattenOntoWhite = false;
};

int growth(double radius, int offsetX, int offsetY);

// One channel of the shade: min(255, ((25500 − 255 × intensity) / 100, rounded) + channel).
int shadeChannel(int intensity, int channel);
QRgb shade(int intensity, QRgb colour);

// The shadowed picture (ARGB, or RGB when flattened; grown), or an empty picture when the grown size is not
// allowed. A picture without an alpha plane counts as opaque everywhere.
Picture apply(const Picture &picture, const Params &params, int threads = 0);

} // namespace SoftShadow
