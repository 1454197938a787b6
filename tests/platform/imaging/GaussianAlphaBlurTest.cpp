/*
 * Checks the fixed-point Gaussian blur of an alpha plane. kernel turns a sigma into integer
 * weights summing to 65536. blur applies them along rows and then along columns with a given
 * thread count. referenceBlur computes the same two passes directly, and the fast blur must match
 * it bit for bit on noise, a shadow-like shape and planes smaller than the kernel, for one to
 * three threads. The kernel tests check symmetry, the sum, where the tails are cut, and the
 * identity kernel for sigma 0.
 */
#include "platform/imaging/GaussianAlphaBlur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace {

// The blur as its definition reads, pixel by pixel, with no shortcuts: what the fast version
// must match bit for bit.
AlphaPlane referenceBlur(const AlphaPlane &in, const GaussianKernel &kernel)
{
    const int w = in.width();
    const int h = in.height();
    const int r = kernel.radius;
    AlphaPlane across(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Starting the sum at 32768, half of 65536, makes the shift by 16 round to the nearest
            // value instead of down. The clamp repeats the border pixel wherever a tap falls
            // outside the row.
            std::int64_t sum = 32768;
            for (int k = -r; k <= r; ++k)
                sum += std::int64_t(kernel.weights[k + r]) * in.at(std::clamp(x + k, 0, w - 1), y);
            // The horizontal pass is rounded to a byte before the vertical pass reads it. The fast
            // version must round at this same point to match bit for bit.
            across.row(y)[x] = static_cast<std::uint8_t>(sum >> 16);
        }
    }
    AlphaPlane out(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::int64_t sum = 32768;
            for (int k = -r; k <= r; ++k)
                sum += std::int64_t(kernel.weights[k + r]) * across.at(x, std::clamp(y + k, 0, h - 1));
            out.row(y)[x] = static_cast<std::uint8_t>(sum >> 16);
        }
    }
    return out;
}

AlphaPlane noisePlane(int w, int h, std::uint32_t seed)
{
    AlphaPlane plane(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // A linear congruential step gives the same noise for the same seed, so a failing case
            // can be repeated. The top byte of each state becomes the pixel.
            seed = seed * 1664525u + 1013904223u;
            plane.row(y)[x] = static_cast<std::uint8_t>(seed >> 24);
        }
    }
    return plane;
}

// What shadows blur: a transparent frame around an opaque block whose lower and right edges
// are ragged, with a few transparent holes inside.
AlphaPlane shapePlane(int w, int h)
{
    AlphaPlane plane(w, h, 0);
    for (int y = 6; y < h - 6; ++y) {
        // The right edge of the block steps inward by 0 to 4 pixels as y × 7 % 5 cycles from row
        // to row.
        const int right = w - 8 - (y * 7 % 5);
        for (int x = 6; x < right; ++x) {
            const bool hole = (x % 37 == 3 && y % 11 == 2);
            // In the bottom seven rows of the block, roughly three pixels of every seven are cut
            // out to make the ragged edge.
            const bool ragged = y > h - 14 && (x * 3 + y) % 7 < 3;
            plane.row(y)[x] = hole || ragged ? 0 : 255;
        }
    }
    return plane;
}

} // namespace

TEST(GaussianKernel, WeightsSumToOneAndAreSymmetric)
{
    // For each sigma there must be 2 × radius + 1 weights summing to exactly 65536. The outermost
    // weight must be nonzero, the weights must mirror around the centre, and they must never fall
    // on the way in to it.
    for (double sigma : {0.5, 1.0, 3.0, 7.5, 10.0, 40.0, 100.0}) {
        const GaussianKernel kernel = GaussianAlphaBlur::kernel(sigma);
        ASSERT_EQ(kernel.weights.size(), std::size_t(2 * kernel.radius + 1)) << sigma;
        EXPECT_EQ(std::accumulate(kernel.weights.begin(), kernel.weights.end(), 0), 65536) << sigma;
        EXPECT_GT(kernel.weights.front(), 0) << sigma;
        for (int i = 0; i < kernel.radius; ++i) {
            EXPECT_EQ(kernel.weights[i], kernel.weights[2 * kernel.radius - i]) << sigma;
            EXPECT_LE(kernel.weights[i], kernel.weights[i + 1]) << sigma;
        }
    }
}

TEST(GaussianKernel, TailsAreCutWhereWeightsRoundToZero)
{
    // σ = 1: 65536 × e^(−i²/2) / Σ gives 26145, 15858, 3538, 290, 9, then 0.29: cut after 4; the
    // one unit lost to rounding goes to the centre.
    const GaussianKernel one = GaussianAlphaBlur::kernel(1.0);
    EXPECT_EQ(one.radius, 4);
    EXPECT_EQ(one.weights[4], 26146);
    EXPECT_EQ(one.weights[3], 15858);
    EXPECT_EQ(one.weights[2], 3538);
    EXPECT_EQ(one.weights[8], 9);
    EXPECT_EQ(GaussianAlphaBlur::kernel(3.0).radius, 13);
    EXPECT_EQ(GaussianAlphaBlur::kernel(10.0).radius, 41);
    // Wider than the −100..100 window: the window is the limit.
    EXPECT_EQ(GaussianAlphaBlur::kernel(200.0).radius, 100);
    // Sigma 0 gives a single weight of 65536, which leaves every pixel unchanged.
    const GaussianKernel identity = GaussianAlphaBlur::kernel(0.0);
    EXPECT_EQ(identity.radius, 0);
    EXPECT_EQ(identity.weights, std::vector<std::int32_t>{65536});
}

TEST(GaussianAlphaBlur, MatchesTheDirectFormulaOnAnyThreadCount)
{
    struct Case {
        const char *name;
        AlphaPlane plane;
        double sigma;
    };
    // Planes narrower than the kernel, or only one pixel high or wide, make every tap near the
    // edge clamp, on both sides at once.
    const Case cases[] = {
        {"noise σ1", noisePlane(53, 41, 1), 1.0},
        {"noise σ3", noisePlane(70, 33, 2), 3.0},
        {"shape σ3", shapePlane(120, 90), 3.0},
        {"shape σ10", shapePlane(260, 200), 10.0},
        {"narrower than the kernel", noisePlane(5, 7, 3), 10.0},
        {"one row", noisePlane(40, 1, 4), 2.0},
        {"one column", noisePlane(1, 40, 5), 2.0},
    };
    for (const Case &c : cases) {
        const GaussianKernel kernel = GaussianAlphaBlur::kernel(c.sigma);
        const AlphaPlane expected = referenceBlur(c.plane, kernel);
        for (int threads : {1, 2, 3}) {
            // Each thread count blurs its own copy of the plane, so one run cannot affect the
            // next.
            AlphaPlane actual = c.plane;
            GaussianAlphaBlur::blur(actual, kernel, threads);
            EXPECT_TRUE(actual == expected) << c.name << ", " << threads << " threads";
        }
    }
}

TEST(GaussianAlphaBlur, FlatPlaneStaysFlat)
{
    // The weights sum to 65536 and rounding starts from 32768, so a flat value v gives (v × 65536
    // + 32768) >> 16 = v in each pass. The whole plane must therefore come back unchanged.
    for (std::uint8_t value : {0, 1, 128, 255}) {
        AlphaPlane plane(64, 48, value);
        GaussianAlphaBlur::blur(plane, GaussianAlphaBlur::kernel(3.7), 2);
        EXPECT_TRUE(plane == AlphaPlane(64, 48, value)) << int(value);
    }
}
