#pragma once

#include "platform/picture/Picture.h"

#include <QSize>

// Resampling an opaque picture to another size, for enlarged views of it.
namespace Imaging {

enum class ResampleFilter {
    // Each target pixel takes the source pixel its centre falls in: enlargements show the
    // source pixels as hard-edged blocks.
    Nearest,
    // Linear interpolation between the four source pixels around the target pixel's centre.
    Linear,
};

// `source` resampled to `target` (24-bit, the source's resolution). Empty when either size is
// empty or the target exceeds the picture limit. Runs on the calling thread only.
Picture resample(const Picture &source, QSize target, ResampleFilter filter);

} // namespace Imaging
