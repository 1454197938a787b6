#include "platform/imaging/GaussianAlphaBlur.h"

#include "platform/imaging/ParallelRows.h"
#include "platform/imaging/RoundHalfEven.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Alpha planes of shadows are flat almost everywhere: 0 around the picture, 255 inside it. A
// window of the kernel that covers only equal values blurs to that value exactly (the weights
// sum to 65536), so both passes copy such pixels and convolve only where the window sees an
// edge. The convolution itself runs over spans of a row, tap by tap, so the inner loop is a
// plain multiply-add over contiguous bytes that the compiler vectorises.

namespace GaussianAlphaBlur {

namespace {

constexpr int SpanChunk = 2048;

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target_clones("avx2", "default")))
#endif
void convolveSpan(const std::uint8_t *const *sources, const std::int32_t *weights, int taps, int count,
                  std::int32_t *acc, std::uint8_t *out)
{
    for (int i = 0; i < count; ++i)
        acc[i] = 32768;
    for (int k = 0; k < taps; ++k) {
        const std::uint8_t *source = sources[k];
        const std::int32_t weight = weights[k];
        for (int i = 0; i < count; ++i)
            acc[i] += weight * static_cast<std::int32_t>(source[i]);
    }
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<std::uint8_t>(acc[i] >> 16);
}

// Convolves out[x0, x1) given the tap sources for x0; `sources` are advanced in chunks.
void convolveRange(std::vector<const std::uint8_t *> &sources, const std::vector<const std::uint8_t *> &bases,
                   const GaussianKernel &kernel, int x0, int x1, std::vector<std::int32_t> &acc,
                   std::uint8_t *out)
{
    const int taps = static_cast<int>(kernel.weights.size());
    for (int start = x0; start < x1; start += SpanChunk) {
        const int count = std::min(SpanChunk, x1 - start);
        for (int k = 0; k < taps; ++k)
            sources[k] = bases[k] + start;
        convolveSpan(sources.data(), kernel.weights.data(), taps, count, acc.data(), out + start);
    }
}

void horizontalBand(const AlphaPlane &in, AlphaPlane &out, const GaussianKernel &kernel, int begin, int end)
{
    const int width = in.width();
    const int r = kernel.radius;
    const int taps = 2 * r + 1;
    const int padded = width + 2 * r;
    std::vector<std::uint8_t> line(padded);
    std::vector<int> runEnd(padded);
    std::vector<std::int32_t> acc(SpanChunk);
    std::vector<const std::uint8_t *> bases(taps);
    std::vector<const std::uint8_t *> sources(taps);
    for (int k = 0; k < taps; ++k)
        bases[k] = line.data() + k;

    for (int y = begin; y < end; ++y) {
        const std::uint8_t *source = in.row(y);
        std::uint8_t *target = out.row(y);
        if (y > begin && std::memcmp(source, in.row(y - 1), width) == 0) {
            std::memcpy(target, out.row(y - 1), width);
            continue;
        }
        std::memset(line.data(), source[0], r);
        std::memcpy(line.data() + r, source, width);
        std::memset(line.data() + r + width, source[width - 1], r);
        runEnd[padded - 1] = padded;
        for (int i = padded - 2; i >= 0; --i)
            runEnd[i] = line[i + 1] == line[i] ? runEnd[i + 1] : i + 1;

        // Pixel x sees line[x .. x + 2r].
        int x = 0;
        while (x < width) {
            if (runEnd[x] > x + 2 * r) {
                // Flat window; it stays flat up to the end of this run minus the kernel.
                const int flatEnd = std::min(width, runEnd[x] - 2 * r);
                std::memset(target + x, line[x], flatEnd - x);
                x = flatEnd;
                continue;
            }
            const int spanStart = x;
            while (x < width && runEnd[x] <= x + 2 * r)
                ++x;
            convolveRange(sources, bases, kernel, spanStart, x, acc, target);
        }
    }
}

void verticalBand(const AlphaPlane &in, AlphaPlane &out, const GaussianKernel &kernel, int begin, int end)
{
    const int width = in.width();
    const int height = in.height();
    const int r = kernel.radius;
    const int taps = 2 * r + 1;
    std::vector<std::int32_t> acc(SpanChunk);
    std::vector<const std::uint8_t *> bases(taps);
    std::vector<const std::uint8_t *> sources(taps);

    // lastChange[x]: the last row h (up to `tracked`) where column x differs from row h − 1.
    // The window of row y covers rows lo..hi; column x is flat there when lastChange[x] <= lo.
    // Changes at or before the first lo cannot matter, so tracking starts just after it.
    std::vector<int> lastChange(width, 0);
    int tracked = std::max(begin - r, 0);
    auto trackUpTo = [&](int hi) {
        for (int h = tracked + 1; h <= hi; ++h) {
            const std::uint8_t *current = in.row(h);
            const std::uint8_t *previous = in.row(h - 1);
            for (int x = 0; x < width; ++x) {
                if (current[x] != previous[x])
                    lastChange[x] = h;
            }
        }
        tracked = std::max(tracked, hi);
    };

    for (int y = begin; y < end; ++y) {
        const int lo = std::max(y - r, 0);
        const int hi = std::min(y + r, height - 1);
        trackUpTo(hi);
        for (int k = 0; k < taps; ++k)
            bases[k] = in.row(std::clamp(y - r + k, 0, height - 1));
        const std::uint8_t *centre = in.row(y);
        std::uint8_t *target = out.row(y);
        int x = 0;
        while (x < width) {
            if (lastChange[x] <= lo) {
                const int flatStart = x;
                while (x < width && lastChange[x] <= lo)
                    ++x;
                std::memcpy(target + flatStart, centre + flatStart, x - flatStart);
                continue;
            }
            const int spanStart = x;
            while (x < width && lastChange[x] > lo)
                ++x;
            convolveRange(sources, bases, kernel, spanStart, x, acc, target);
        }
    }
}

} // namespace

GaussianKernel kernel(double sigma)
{
    GaussianKernel result;
    if (!(sigma > 0.0)) {
        result.weights = {65536};
        return result;
    }
    double raw[2 * MaxRadius + 1];
    double total = 0.0;
    for (int i = -MaxRadius; i <= MaxRadius; ++i) {
        raw[i + MaxRadius] = std::exp(-double(i) * i / (2.0 * sigma * sigma));
        total += raw[i + MaxRadius];
    }
    std::int32_t fixed[2 * MaxRadius + 1];
    for (int i = 0; i <= 2 * MaxRadius; ++i)
        fixed[i] = static_cast<std::int32_t>(Imaging::roundHalfEven(65536.0 * raw[i] / total));
    int radius = MaxRadius;
    while (radius > 0 && fixed[MaxRadius + radius] == 0)
        --radius;
    result.radius = radius;
    result.weights.assign(fixed + MaxRadius - radius, fixed + MaxRadius + radius + 1);
    std::int32_t sum = 0;
    for (std::int32_t w : result.weights)
        sum += w;
    result.weights[radius] += 65536 - sum;
    return result;
}

void blur(AlphaPlane &plane, const GaussianKernel &kernel, int threads)
{
    if (plane.isEmpty() || kernel.radius <= 0)
        return;
    if (threads <= 0)
        threads = ParallelRows::threadsFor(static_cast<long long>(plane.width()) * plane.height());
    AlphaPlane across(plane.width(), plane.height());
    ParallelRows::run(plane.height(), threads,
                      [&](int begin, int end) { horizontalBand(plane, across, kernel, begin, end); });
    ParallelRows::run(plane.height(), threads,
                      [&](int begin, int end) { verticalBand(across, plane, kernel, begin, end); });
}

} // namespace GaussianAlphaBlur
