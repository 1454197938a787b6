#pragma once

#include "platform/picture/Picture.h"

// Fuzzed files may claim any size; a small pixel limit keeps each run quick while still
// exercising the size checks (they are the same whatever the limit).
inline void limitPicturesForFuzzing()
{
    Picture::setPixelLimit(std::int64_t(1) << 22);
}
