#pragma once

#include "platform/imaging/AlphaPlane.h"

#include <cstdint>
#include <vector>

// A Gaussian kernel with 16.16 fixed-point weights. The weights are those of a Gaussian of the
// given standard deviation sampled over −100..100 and scaled so that they sum to exactly 65536
// (the rounding remainder goes to the centre tap, so a flat plane stays flat); the tails whose
// weights round to 0 are cut off.
struct GaussianKernel {
    int radius = 0;                    // taps run from −radius to +radius
    std::vector<std::int32_t> weights; // 2 × radius + 1 weights, weights[radius] is the centre
};

namespace GaussianAlphaBlur {

constexpr int MaxRadius = 100;

// A standard deviation of 0 or less gives the identity kernel.
GaussianKernel kernel(double sigma);

// Blurs the plane in place, horizontally then vertically; pixels beyond the border repeat the
// border pixel, and each pass rounds its result to 8 bits: (Σ w·a + 32768) >> 16.
// `threads` = 0 chooses by size; the result does not depend on it.
void blur(AlphaPlane &plane, const GaussianKernel &kernel, int threads = 0);

} // namespace GaussianAlphaBlur
