#include "platform/imaging/Lanczos.h"

#include "platform/imaging/ParallelRows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace Imaging {

namespace {

constexpr double Lobes = 3.0;

double lanczos3(double x)
{
    x = std::abs(x);
    if (x < 1e-9)
        return 1.0;
    if (x >= Lobes)
        return 0.0;
    const double px = std::numbers::pi * x;
    return Lobes * std::sin(px) * std::sin(px / Lobes) / (px * px);
}

// The taps of every target position along one axis: `count` consecutive source positions from
// `first`, their weights stored flat. Positions beyond the edge repeat the edge pixel, so their
// weights are folded into it; the weights are normalised to sum to 1 so flat areas stay flat.
struct Axis {
    int taps = 0;
    std::vector<int> first;
    std::vector<float> weights; // taps per target position
};

Axis axisFor(int sourceLength, int targetLength)
{
    const double scale = double(sourceLength) / targetLength;
    const double stretch = std::max(1.0, scale);
    const double support = Lobes * stretch;
    Axis axis;
    axis.taps = std::min(int(std::ceil(2 * support)) + 1, sourceLength);
    axis.first.resize(std::size_t(targetLength));
    axis.weights.assign(std::size_t(targetLength) * std::size_t(axis.taps), 0.0f);
    std::vector<double> row(std::size_t(axis.taps));
    for (int i = 0; i < targetLength; ++i) {
        const double centre = (i + 0.5) * scale - 0.5;
        const int low = int(std::floor(centre - support)) + 1;
        const int high = int(std::ceil(centre + support)) - 1;
        // The window of `taps` source positions, kept inside the source, that covers the
        // clamped range [low, high].
        const int first = std::clamp(std::clamp(low, 0, sourceLength - 1), 0, sourceLength - axis.taps);
        std::fill(row.begin(), row.end(), 0.0);
        double sum = 0;
        for (int k = low; k <= high; ++k) {
            const double w = lanczos3((k - centre) / stretch);
            const int at = std::clamp(k, 0, sourceLength - 1) - first;
            if (at >= 0 && at < axis.taps)
                row[std::size_t(at)] += w;
            sum += w;
        }
        axis.first[std::size_t(i)] = first;
        float *out = axis.weights.data() + std::size_t(i) * std::size_t(axis.taps);
        for (int t = 0; t < axis.taps; ++t)
            out[t] = float(row[std::size_t(t)] / sum);
    }
    return axis;
}

// One source row filtered across into float channels weighted by alpha (b, g, r, a per pixel).
void filterRowWeighted(const QRgb *in, const Axis &columns, float *out, int width)
{
    const int taps = columns.taps;
    for (int x = 0; x < width; ++x) {
        const QRgb *p = in + columns.first[std::size_t(x)];
        const float *w = columns.weights.data() + std::size_t(x) * std::size_t(taps);
        float b = 0, g = 0, r = 0, a = 0;
        for (int t = 0; t < taps; ++t) {
            const float wa = w[t] * float(qAlpha(p[t]));
            b += wa * float(qBlue(p[t]));
            g += wa * float(qGreen(p[t]));
            r += wa * float(qRed(p[t]));
            a += wa;
        }
        out[4 * x] = b;
        out[4 * x + 1] = g;
        out[4 * x + 2] = r;
        out[4 * x + 3] = a;
    }
}

// acc[i] = Σ_t weights[t] · rows[t][i] for i in [0, count): the vertical pass over the channel
// bytes as they lie, tap by tap, so the compiler vectorises it.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void filterDown(const std::uint8_t *const *rows, const float *weights, int taps, int count, float *acc)
{
    std::fill(acc, acc + count, 0.0f);
    for (int t = 0; t < taps; ++t) {
        const std::uint8_t *row = rows[t];
        const float w = weights[t];
        for (int i = 0; i < count; ++i)
            acc[i] += w * float(row[i]);
    }
}

inline int level(float v)
{
    // Truncation after adding a half rounds to nearest for the non-negative values that matter;
    // negative overshoot ends at 0 either way.
    return std::clamp(int(v + 0.5f), 0, 255);
}

} // namespace

Picture resampleLanczos3(const Picture &source, QSize target, const Progress &progress, int threads)
{
    if (source.isEmpty() || target.isEmpty() || !Picture::sizeAllowed(target.width(), target.height()))
        return {};
    const bool alpha = source.hasAlpha();
    Picture result
        = Picture::uninitialised(target.width(), target.height(), alpha, source.dpiX(), source.dpiY());
    if (result.isEmpty())
        return {};
    const Axis columns = axisFor(source.width(), target.width());
    const Axis rows = axisFor(source.height(), target.height());
    const int width = target.width();
    const int height = target.height();
    uchar *bits = result.bits();
    const qsizetype stride = result.bytesPerLine();
    if (threads <= 0)
        threads = ParallelRows::threadsFor(static_cast<long long>(width) * height);
    if (progress)
        progress(0);
    auto report = [&](int y, int end, int &reported) {
        const int percent = int(100LL * (y + 1) / std::max(1, end));
        if (percent != reported && percent < 100) {
            reported = percent;
            progress(percent);
        }
    };
    if (!alpha) {
        // Opaque pictures are filtered down first, straight from their bytes, then across the
        // one filtered row: no weighting by alpha is needed, and each target row stands alone.
        ParallelRows::run(height, threads, [&](int begin, int end) {
            std::vector<float> down(std::size_t(source.width()) * 4);
            std::vector<const std::uint8_t *> lines(std::size_t(rows.taps));
            int reported = 0;
            for (int y = begin; y < end; ++y) {
                const int first = rows.first[std::size_t(y)];
                for (int t = 0; t < rows.taps; ++t)
                    lines[std::size_t(t)]
                        = reinterpret_cast<const std::uint8_t *>(source.constRow(first + t));
                filterDown(lines.data(), rows.weights.data() + std::size_t(y) * std::size_t(rows.taps),
                    rows.taps, source.width() * 4, down.data());
                auto *out = reinterpret_cast<QRgb *>(bits + stride * y);
                for (int x = 0; x < width; ++x) {
                    const float *p = down.data() + 4 * columns.first[std::size_t(x)];
                    const float *w = columns.weights.data() + std::size_t(x) * std::size_t(columns.taps);
                    float b = 0, g = 0, r = 0;
                    for (int t = 0; t < columns.taps; ++t) {
                        b += w[t] * p[4 * t];
                        g += w[t] * p[4 * t + 1];
                        r += w[t] * p[4 * t + 2];
                    }
                    out[x] = qRgb(level(r), level(g), level(b));
                }
                if (begin == 0 && progress)
                    report(y, end, reported);
            }
        });
        if (progress)
            progress(100);
        return result;
    }
    // With alpha, colours are weighted by it while filtering, so transparent pixels, whatever
    // colour they hold, lend none to their neighbours.
    ParallelRows::run(height, threads, [&](int begin, int end) {
        // Source rows filtered across, in a ring as the window slides down; a filtered row depends
        // on its source row only, so bands that overlap compute the same values.
        const int ringSize = rows.taps;
        std::vector<float> ring(std::size_t(ringSize) * std::size_t(width) * 4);
        std::vector<int> held(std::size_t(ringSize), -1);
        std::vector<const float *> lines(std::size_t(rows.taps));
        const bool reports = begin == 0 && progress;
        int reported = 0;
        for (int y = begin; y < end; ++y) {
            const int first = rows.first[std::size_t(y)];
            for (int t = 0; t < rows.taps; ++t) {
                const int sourceRow = first + t;
                const std::size_t slot = std::size_t(sourceRow % ringSize);
                float *line = ring.data() + slot * std::size_t(width) * 4;
                if (held[slot] != sourceRow) {
                    filterRowWeighted(source.constRow(sourceRow), columns, line, width);
                    held[slot] = sourceRow;
                }
                lines[std::size_t(t)] = line;
            }
            const float *w = rows.weights.data() + std::size_t(y) * std::size_t(rows.taps);
            auto *out = reinterpret_cast<QRgb *>(bits + stride * y);
            for (int x = 0; x < width; ++x) {
                float b = 0, g = 0, r = 0, a = 0;
                for (int t = 0; t < rows.taps; ++t) {
                    const float *p = lines[std::size_t(t)] + 4 * x;
                    b += w[t] * p[0];
                    g += w[t] * p[1];
                    r += w[t] * p[2];
                    a += w[t] * p[3];
                }
                // Alpha is on the 0..255 scale, so a below a half rounds to fully transparent.
                out[x] = a < 0.5f ? 0 : qRgba(level(r / a), level(g / a), level(b / a), level(a));
            }
            if (reports)
                report(y, end, reported);
        }
    });
    if (progress)
        progress(100);
    return result;
}

} // namespace Imaging
