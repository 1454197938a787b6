#pragma once

#include "platform/imaging/RoundHalfEven.h"

// "Rounded" throughout the program means to the nearest integer with halves going to the even
// neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2), as opposed to std::round's halves away from zero.
// The rule itself lives with the imaging layer, the lowest one that rounds.
using Imaging::roundHalfEven;

inline int roundToInt(double value)
{
    return static_cast<int>(roundHalfEven(value));
}
