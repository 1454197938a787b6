#pragma once

#include <cmath>
#include <cstdint>

// Rounding to the nearest integer with halves to the even neighbour, the program's rule, kept
// here at the bottom of the layers; src/common/Rounding.h offers it to the rest of the program.
namespace Imaging {

inline std::int64_t roundHalfEven(double value)
{
    const double floorValue = std::floor(value);
    const double fraction = value - floorValue;
    std::int64_t result = static_cast<std::int64_t>(floorValue);
    if (fraction > 0.5 || (fraction == 0.5 && (result % 2 != 0)))
        ++result;
    return result;
}

} // namespace Imaging
