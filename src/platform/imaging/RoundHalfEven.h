#pragma once

#include <cmath>
#include <cstdint>

// Rounding to the nearest integer with halves to the even neighbour, the program's rule. The
// imaging layer sits below src/common, so it keeps its own copy of the rule.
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
