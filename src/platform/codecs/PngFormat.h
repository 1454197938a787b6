#pragma once

#include "platform/picture/Picture.h"

#include <cmath>
#include <cstdint>

// Facts of the PNG format that both readers need.
namespace PngFormat {

// A pHYs resolution in pixels per metre as dots per inch; nonsense values give the default.
inline int dpiFromPixelsPerMetre(std::uint32_t ppm)
{
    const double dpi = std::round(ppm * 0.0254);
    return dpi >= 1 && dpi <= 1000000 ? int(dpi) : Picture::DefaultDpi;
}

} // namespace PngFormat
