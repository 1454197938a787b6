#pragma once

#include "platform/imaging/AlphaPlane.h"

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

// A Gaussian kernel with 16.16 fixed-point weights. The weights are those of a Gaussian of the
// given standard deviation sampled over −100..100 and scaled so that they sum to exactly 65536
// (the rounding remainder goes to the centre tap, so a flat plane stays flat); the tails whose
// weights round to 0 are cut off.
struct GaussianKernel {
    int radius = 0;                    // taps run from −radius to +radius
    std::vector<std::int32_t> weights; // 2 × radius + 1 weights, weights[radius] is the centre
};

// The blur is separable: horizontally, then vertically. Pixels beyond the border repeat the
// border pixel, and each pass rounds its result to 8 bits: (Σ w·a + 32768) >> 16.
namespace GaussianAlphaBlur {

constexpr int MaxRadius = 100;

// out[i] = (Σ_k weights[k] · sources[k][i] + 32768) >> 16 for i in [0, count), with acc holding
// count sums: a weighted sum of byte spans, tap by tap, which the compiler vectorises.
void convolveSpan(const std::uint8_t *const *sources, const std::int32_t *weights, int taps, int count,
                  std::int32_t *acc, std::uint8_t *out);

// The first index in [from, to) where the rows differ (to when they do not), and the last one
// (from − 1 when they do not); eight bytes at a time.
int firstDifference(const std::uint8_t *a, const std::uint8_t *b, int from, int to);
int lastDifference(const std::uint8_t *a, const std::uint8_t *b, int from, int to);

// A standard deviation of 0 or less gives the identity kernel.
GaussianKernel kernel(double sigma);

// Blurs the plane in place. `threads` = 0 chooses by size; the result does not depend on it.
void blur(AlphaPlane &plane, const GaussianKernel &kernel, int threads = 0);

// The horizontal pass over one row at a time, for callers that produce their rows on the fly.
// One instance per thread.
class RowBlur {
public:
    RowBlur(const GaussianKernel &kernel, int width);

    // The row to blur goes into line()[0 .. width).
    std::uint8_t *line() { return m_line.data() + m_kernel.radius; }
    // Blurs the row in line() into out[0 .. width).
    void blur(std::uint8_t *out);
    // Blurs it into out[from .. to) alone (clipped to the row), for an out that holds the blur
    // of a row that differs from this one only where that range of the result can see.
    void blurRange(std::uint8_t *out, int from, int to);

private:
    const GaussianKernel &m_kernel;
    int m_width;
    std::vector<std::uint8_t> m_line;
    std::vector<int> m_runEnd;
    std::vector<std::int32_t> m_acc;
    std::vector<const std::uint8_t *> m_bases;
    std::vector<const std::uint8_t *> m_sources;
};

// The vertical pass over a plane given as its rows (rows[y] points at row y of `width` bytes;
// several entries may share one row). Rows must be asked for in increasing order, starting at
// firstRow or later. One instance per thread.
class ColumnBlur {
public:
    ColumnBlur(const GaussianKernel &kernel, int width, std::span<const std::uint8_t *const> rows,
               int firstRow);

    void blurRow(int y, std::uint8_t *out);

private:
    void trackUpTo(int row);

    const GaussianKernel &m_kernel;
    int m_width;
    std::span<const std::uint8_t *const> m_rows;
    // m_lastChange[x]: the last row h (up to m_tracked) where column x differs from row h − 1.
    std::vector<int> m_lastChange;
    int m_tracked;
    // m_changed[h]: the columns [first, second) spanning those where row h differs from row h − 1.
    std::vector<std::pair<int, int>> m_changed;
    std::vector<std::int32_t> m_acc;
    std::vector<const std::uint8_t *> m_bases;
    std::vector<const std::uint8_t *> m_sources;
};

} // namespace GaussianAlphaBlur
