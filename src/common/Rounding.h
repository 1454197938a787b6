#pragma once

#include <cmath>
#include <cstdint>

// "Rounded" throughout the program means to the nearest integer with halves going to the even
// neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2), as opposed to std::round's halves away from zero.
inline std::int64_t roundHalfEven(double value)
{
    const double floorValue = std::floor(value);
    const double fraction = value - floorValue;
    std::int64_t result = static_cast<std::int64_t>(floorValue);
    if (fraction > 0.5 || (fraction == 0.5 && (result % 2 != 0)))
        ++result;
    return result;
}

inline int roundToInt(double value)
{
    return static_cast<int>(roundHalfEven(value));
}
