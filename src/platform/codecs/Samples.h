#pragma once

#include <cstdint>

// How readers turn samples of other depths into the 8 bits a Picture holds.
namespace Samples {

// A 16-bit sample to 8 bits, rounded to the nearest: v × 255 / 65535. Every reader uses this one
// rule, so a picture saved at 16 bits in any format reads back with the same pixels.
constexpr std::uint8_t from16(unsigned value)
{
    return std::uint8_t((value * 255u + 32767u) / 65535u);
}

} // namespace Samples
