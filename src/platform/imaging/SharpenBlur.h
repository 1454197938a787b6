#pragma once

#include "platform/imaging/Progress.h"
#include "platform/picture/Picture.h"

#include <QRegion>

#include <cstdint>
#include <vector>

// Sharpening and blurring of the pixels of an area (a selection's exact shape, or the whole
// picture's rectangle). Only pixels of the area change, but they see their neighbours outside it;
// beyond the picture's edge the edge pixels repeat. Alpha is left as it is.
namespace Imaging {

// Laplacian sharpening: v + f (n v − Σ neighbours) with f = intensity / 10 (1..10) over the
// 4 or 8 nearest neighbours (`neighbourhood`), rounded half away from zero. Intensity 10 with 4
// neighbours is the classic kernel [0 −1 0; −1 5 −1; 0 −1 0].
void sharpen(Picture &picture, const QRegion &area, int intensity, int neighbourhood = 4,
    const Progress &progress = {});

// The Gaussian weights of a blur of `radius` pixels, in 16.16 fixed point summing to exactly
// 65536 (the remainder on the centre), for taps −radius..radius. As in GIMP, the radius is where
// the Gaussian falls to 1/255 of its peak: sigma = radius / √(2 ln 255).
std::vector<std::int32_t> blurWeights(int radius);
double blurSigma(int radius);

// Separable Gaussian blur of `radius` (1..100; 0 or less changes nothing): down the columns,
// then along the row, each pass rounded to 8 bits.
void blur(Picture &picture, const QRegion &area, int radius, const Progress &progress = {});

} // namespace Imaging
