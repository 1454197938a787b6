#pragma once

#include "platform/picture/Picture.h"

namespace TestSupport {

// Peak signal-to-noise ratio over the colour channels, in dB: infinity when identical, 0 when the
// sizes differ or the pictures are empty.
double psnr(const Picture &a, const Picture &b);

} // namespace TestSupport
