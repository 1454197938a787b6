#pragma once

#include "platform/picture/Picture.h"

#include "platform/imaging/Progress.h"

#include <QSize>

// High-quality resampling with the Lanczos3 filter, for resizing a picture on the user's request.
namespace Imaging {

// `source` resampled to `target` with the separable Lanczos3 kernel sinc(x)·sinc(x/3), |x| < 3.
// When shrinking, the kernel is stretched by the scale so every source pixel contributes; the
// colours are weighted by alpha while filtering, so transparent pixels lend no colour to their
// neighbours. Keeps the alpha plane and resolution. Empty when either size is empty or the
// target exceeds the picture limit. `threads` = 0 chooses by size; the result does not depend
// on it.
Picture resampleLanczos3(const Picture &source, QSize target, const Progress &progress = {}, int threads = 0);

} // namespace Imaging
