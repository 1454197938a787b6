#include "platform/imaging/ColorQuantizer.h"

#include "platform/imaging/PaletteSearch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>

namespace ColorQuantizer {

namespace {

using Detail::IntColour;
using Detail::NearestSearch;
using Detail::PaletteSearch;

// Distinct colours the histogram holds before it falls back to coarser bins. Enough for every
// colour of a typical screenshot; a photograph goes to 6 bits per channel, where the bin means
// (kept exact) still place the palette precisely.
constexpr int histogramCap = 1 << 17;
constexpr int kMeansRounds = 12;

// A pixel as the quantiser sees it, or false for a pixel that goes to the transparent entry.
// `keepHidden` keeps the colour of fully transparent pixels (when the palette has room for all).
inline bool normalise(QRgb pixel, AlphaMode mode, bool keepHidden, std::uint32_t *key)
{
    switch (mode) {
    case AlphaMode::Ignore:
        *key = pixel | 0xff000000u;
        return true;
    case AlphaMode::Binary:
        if (qAlpha(pixel) < 128)
            return false;
        *key = pixel | 0xff000000u;
        return true;
    case AlphaMode::Full:
        // Every fully transparent pixel is the same colour, whatever RGB it carries.
        *key = qAlpha(pixel) == 0 && !keepHidden ? 0u : pixel;
        return true;
    }
    return true;
}

struct Bin {
    std::uint32_t key = 0;
    std::uint32_t count = 0; // 0 marks an empty index
    std::array<std::uint64_t, 4> sum{}; // r, g, b, a
};

// Colour counts in an open-addressing table keyed by the colour with its low `shift` bits
// dropped; the sums keep the exact mean of each bin.
class Histogram {
public:
    // The table is twice as large as the bins it may have to hold: histogramCap, or fewer for a
    // small picture, which then never runs out of room.
    Histogram(int shift, std::int64_t pixels) : m_shift(shift)
    {
        m_bits = 6;
        while (m_bits < 18 && (std::int64_t(1) << m_bits) < pixels * 2)
            ++m_bits;
        m_bins.resize(std::size_t(1) << m_bits);
    }

    // False once more than histogramCap bins are in use.
    bool add(std::uint32_t key, std::uint32_t n)
    {
        const std::uint32_t mask = (0xffu >> m_shift << m_shift) * 0x01010101u;
        const std::uint32_t reduced = key & mask;
        const std::size_t tableSize = m_bins.size();
        std::size_t index = (reduced * 0x9E3779B1u) >> (32 - m_bits);
        while (true) {
            Bin &bin = m_bins[index];
            if (bin.count == 0) {
                if (++m_used > histogramCap)
                    return false;
                bin.key = reduced;
            } else if (bin.key != reduced) {
                index = (index + 1) & (tableSize - 1);
                continue;
            }
            bin.count += n;
            bin.sum[0] += std::uint64_t(qRed(key)) * n;
            bin.sum[1] += std::uint64_t(qGreen(key)) * n;
            bin.sum[2] += std::uint64_t(qBlue(key)) * n;
            bin.sum[3] += std::uint64_t(qAlpha(key)) * n;
            return true;
        }
    }

    int shift() const { return m_shift; }
    int used() const { return m_used; }
    const std::vector<Bin> &bins() const { return m_bins; }

private:
    int m_shift;
    int m_bits;
    int m_used = 0;
    std::vector<Bin> m_bins;
};

static_assert(histogramCap * 2 == 1 << 18, "a full table has 2^18 bins");

// Fills the histogram from the picture, one run of equal pixels at a time (screenshots are
// mostly long runs). False when the picture has too many colours for this bin size.
bool fillHistogram(const Picture &picture, AlphaMode mode, bool keepHidden, Histogram *histogram)
{
    for (int y = 0; y < picture.height(); ++y) {
        const QRgb *line = picture.constRow(y);
        int x = 0;
        while (x < picture.width()) {
            std::uint32_t key = 0;
            if (!normalise(line[x], mode, keepHidden, &key)) {
                ++x;
                continue;
            }
            int end = x + 1;
            while (end < picture.width() && line[end] == line[x])
                ++end;
            if (!histogram->add(key, std::uint32_t(end - x)))
                return false;
            x = end;
        }
    }
    return true;
}

struct Point {
    std::array<double, 4> c; // r, g, b, a
    double weight;
};

double distance(const std::array<double, 4> &a, const std::array<double, 4> &b)
{
    const double d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2], d3 = a[3] - b[3];
    return d0 * d0 + d1 * d1 + d2 * d2 + d3 * d3;
}

struct Stats {
    double weight = 0;
    std::array<double, 4> sum{};
    std::array<double, 4> squares{};

    void add(const Point &p)
    {
        weight += p.weight;
        for (int i = 0; i < 4; ++i) {
            sum[i] += p.c[i] * p.weight;
            squares[i] += p.c[i] * p.c[i] * p.weight;
        }
    }
    double variance(int channel) const
    {
        return weight > 0 ? squares[channel] - sum[channel] * sum[channel] / weight : 0.0;
    }
    double error() const { return variance(0) + variance(1) + variance(2) + variance(3); }
};

struct Box {
    int begin;
    int end;
    double error;
};

Stats statsOf(const std::vector<Point> &points, int begin, int end)
{
    Stats stats;
    for (int i = begin; i < end; ++i)
        stats.add(points[i]);
    return stats;
}

// Median cut that always splits the box holding the largest squared error, along its widest
// channel, at the place that leaves the least error in the two halves.
std::vector<std::array<double, 4>> medianCut(std::vector<Point> &points, int colours)
{
    std::vector<Box> boxes{{0, int(points.size()), statsOf(points, 0, int(points.size())).error()}};
    while (int(boxes.size()) < colours) {
        int chosen = -1;
        for (int i = 0; i < int(boxes.size()); ++i) {
            if (boxes[i].end - boxes[i].begin >= 2 && boxes[i].error > 0
                && (chosen < 0 || boxes[i].error > boxes[chosen].error))
                chosen = i;
        }
        if (chosen < 0)
            break;
        Box box = boxes[chosen];
        const Stats total = statsOf(points, box.begin, box.end);
        int channel = 0;
        for (int c = 1; c < 4; ++c) {
            if (total.variance(c) > total.variance(channel))
                channel = c;
        }
        std::sort(points.begin() + box.begin, points.begin() + box.end,
                  [channel](const Point &a, const Point &b) {
                      return a.c[channel] != b.c[channel] ? a.c[channel] < b.c[channel] : a.c < b.c;
                  });
        Stats left;
        double bestError = std::numeric_limits<double>::infinity();
        int bestSplit = box.begin + 1;
        for (int i = box.begin; i < box.end - 1; ++i) {
            left.add(points[i]);
            Stats right;
            right.weight = total.weight - left.weight;
            for (int c = 0; c < 4; ++c) {
                right.sum[c] = total.sum[c] - left.sum[c];
                right.squares[c] = total.squares[c] - left.squares[c];
            }
            const double error = left.error() + right.error();
            if (error < bestError) {
                bestError = error;
                bestSplit = i + 1;
            }
        }
        boxes[chosen] = {box.begin, bestSplit, statsOf(points, box.begin, bestSplit).error()};
        boxes.push_back({bestSplit, box.end, statsOf(points, bestSplit, box.end).error()});
    }
    std::vector<std::array<double, 4>> centres;
    for (const Box &box : boxes) {
        const Stats stats = statsOf(points, box.begin, box.end);
        std::array<double, 4> centre{};
        for (int c = 0; c < 4; ++c)
            centre[c] = stats.sum[c] / stats.weight;
        centres.push_back(centre);
    }
    return centres;
}

// Lloyd's k-means over the weighted histogram points, starting from the median-cut palette.
// A centre that loses all its points moves to the point worst served by the others.
void refine(const std::vector<Point> &points, std::vector<std::array<double, 4>> &centres)
{
    std::vector<int> assignment(points.size(), -1);
    double previousError = std::numeric_limits<double>::infinity();
    for (int round = 0; round < kMeansRounds; ++round) {
        std::vector<Stats> clusters(centres.size());
        std::vector<std::pair<double, int>> worst;
        double error = 0;
        {
            const NearestSearch<double> search(centres);
            for (std::size_t i = 0; i < points.size(); ++i) {
                const int nearest = search.nearest(points[i].c, assignment[i]);
                assignment[i] = nearest;
                clusters[nearest].add(points[i]);
                const double e = distance(points[i].c, centres[nearest]) * points[i].weight;
                error += e;
                worst.push_back({e, int(i)});
            }
        }
        int empty = 0;
        for (std::size_t k = 0; k < centres.size(); ++k) {
            if (clusters[k].weight > 0) {
                for (int c = 0; c < 4; ++c)
                    centres[k][c] = clusters[k].sum[c] / clusters[k].weight;
            } else {
                ++empty;
            }
        }
        if (empty > 0) {
            const int take = std::min<int>(empty, int(worst.size()));
            std::partial_sort(worst.begin(), worst.begin() + take, worst.end(),
                              [](const auto &a, const auto &b) {
                                  return a.first != b.first ? a.first > b.first : a.second < b.second;
                              });
            int next = 0;
            for (std::size_t k = 0; k < centres.size() && next < take; ++k) {
                if (clusters[k].weight <= 0)
                    centres[k] = points[worst[next++].second].c;
            }
        }
        if (empty == 0 && previousError - error <= previousError * 1e-4)
            break;
        previousError = error;
    }
}

std::vector<Point> pointsOf(const Histogram &histogram)
{
    std::vector<Point> points;
    points.reserve(std::size_t(histogram.used()));
    for (const Bin &bin : histogram.bins()) {
        if (bin.count == 0)
            continue;
        Point p;
        for (int c = 0; c < 4; ++c)
            p.c[c] = double(bin.sum[c]) / bin.count;
        p.weight = bin.count;
        points.push_back(p);
    }
    return points;
}

int clampChannel(double v)
{
    return std::clamp(int(std::lround(v)), 0, 255);
}


IntColour channels(QRgb c)
{
    return {qRed(c), qGreen(c), qBlue(c), qAlpha(c)};
}

// Maps every pixel to its nearest palette entry; runs and a small cache of recent colours
// spare most searches.
void remap(const Picture &picture, AlphaMode mode, bool keepHidden, const std::vector<QRgb> &palette,
           int transparentIndex, IndexedPicture *out)
{
    std::vector<IntColour> entries;
    for (QRgb c : palette)
        entries.push_back(channels(c));
    // The transparent entry of Binary mode is never a match for a visible pixel.
    if (transparentIndex >= 0)
        entries[transparentIndex] = {1 << 12, 1 << 12, 1 << 12, 1 << 12};
    const std::int64_t pixels = std::int64_t(picture.width()) * picture.height();
    PaletteSearch search(entries, pixels);

    int cacheBits = 6;
    while (cacheBits < 14 && (std::int64_t(1) << cacheBits) < pixels)
        ++cacheBits;
    std::vector<std::uint32_t> cacheKey(1u << cacheBits, 0);
    std::vector<std::int16_t> cacheIndex(1u << cacheBits, -1);
    for (int y = 0; y < picture.height(); ++y) {
        const QRgb *line = picture.constRow(y);
        std::uint8_t *target = out->indices.data() + std::size_t(y) * std::size_t(picture.width());
        std::uint32_t lastKey = 0;
        int lastIndex = -1;
        for (int x = 0; x < picture.width(); ++x) {
            std::uint32_t key = 0;
            if (!normalise(line[x], mode, keepHidden, &key)) {
                target[x] = std::uint8_t(transparentIndex);
                continue;
            }
            if (lastIndex < 0 || key != lastKey) {
                const std::uint32_t index = (key * 0x9E3779B1u) >> (32 - cacheBits);
                if (cacheIndex[index] < 0 || cacheKey[index] != key) {
                    cacheKey[index] = key;
                    cacheIndex[index] = std::int16_t(search.nearest(channels(key)));
                }
                lastKey = key;
                lastIndex = cacheIndex[index];
            }
            target[x] = std::uint8_t(lastIndex);
        }
    }
}

// Floyd-Steinberg error diffusion onto the palette.
void remapDithered(const Picture &picture, AlphaMode mode, bool keepHidden, const std::vector<QRgb> &palette,
                   int transparentIndex, IndexedPicture *out)
{
    std::vector<IntColour> entries;
    for (QRgb c : palette)
        entries.push_back(channels(c));
    if (transparentIndex >= 0)
        entries[transparentIndex] = {1 << 12, 1 << 12, 1 << 12, 1 << 12};
    PaletteSearch search(entries, std::int64_t(picture.width()) * picture.height());

    const int width = picture.width();
    std::vector<std::array<float, 4>> current(std::size_t(width) + 2), next(std::size_t(width) + 2);
    for (int y = 0; y < picture.height(); ++y) {
        const QRgb *line = picture.constRow(y);
        std::uint8_t *target = out->indices.data() + std::size_t(y) * std::size_t(width);
        std::fill(next.begin(), next.end(), std::array<float, 4>{});
        for (int x = 0; x < width; ++x) {
            std::uint32_t key = 0;
            if (!normalise(line[x], mode, keepHidden, &key)) {
                target[x] = std::uint8_t(transparentIndex);
                continue;
            }
            const IntColour source = channels(key);
            IntColour wanted;
            for (int c = 0; c < 4; ++c)
                wanted[c] = std::clamp(int(std::lround(source[c] + current[x + 1][c])), 0, 255);
            const int index = search.nearest(wanted);
            target[x] = std::uint8_t(index);
            for (int c = 0; c < 4; ++c) {
                const float error = float(wanted[c] - entries[index][c]);
                current[x + 2][c] += error * 7.0f / 16.0f;
                next[x][c] += error * 3.0f / 16.0f;
                next[x + 1][c] += error * 5.0f / 16.0f;
                next[x + 2][c] += error * 1.0f / 16.0f;
            }
        }
        std::swap(current, next);
    }
}

} // namespace

IndexedPicture quantize(const Picture &picture, const Options &options)
{
    IndexedPicture out;
    if (picture.isEmpty())
        return out;
    out.width = picture.width();
    out.height = picture.height();
    const int maxColours = std::clamp(options.maxColours, 2, 256);
    const AlphaMode mode = picture.hasAlpha() ? options.alpha : AlphaMode::Ignore;
    const bool reserveTransparent = mode == AlphaMode::Binary;
    const int colours = maxColours - (reserveTransparent ? 1 : 0);

    const std::int64_t pixels = std::int64_t(out.width) * out.height;
    // A picture that fits the palette keeps every colour, even those of invisible pixels.
    bool keepHidden = true;
    std::unique_ptr<Histogram> histogram = std::make_unique<Histogram>(0, pixels);
    if (!fillHistogram(picture, mode, keepHidden, histogram.get()) || histogram->used() > colours) {
        keepHidden = false;
        for (int shift : {0, 2, 3, 4, 5}) {
            if (shift > 0 || mode == AlphaMode::Full) {
                histogram = std::make_unique<Histogram>(shift, pixels);
                if (fillHistogram(picture, mode, keepHidden, histogram.get()))
                    break;
            } else if (histogram->used() <= histogramCap) {
                break; // the first pass already counted these colours
            }
        }
    }

    std::vector<QRgb> palette;
    if (keepHidden) {
        for (const Bin &bin : histogram->bins()) {
            if (bin.count > 0)
                palette.push_back(bin.key);
        }
    } else if (histogram->used() > 0) {
        std::vector<Point> points = pointsOf(*histogram);
        std::vector<std::array<double, 4>> centres = medianCut(points, colours);
        refine(points, centres);
        for (const auto &centre : centres) {
            palette.push_back(qRgba(clampChannel(centre[0]), clampChannel(centre[1]), clampChannel(centre[2]),
                                    clampChannel(centre[3])));
        }
    }
    if (reserveTransparent)
        palette.push_back(qRgba(0, 0, 0, 0));
    std::sort(palette.begin(), palette.end(), [](QRgb a, QRgb b) {
        return qAlpha(a) != qAlpha(b) ? qAlpha(a) < qAlpha(b) : a < b;
    });
    palette.erase(std::unique(palette.begin(), palette.end()), palette.end());
    out.palette = palette;
    if (reserveTransparent)
        out.transparentIndex = 0;

    out.indices.resize(std::size_t(out.width) * std::size_t(out.height));
    if (options.dither)
        remapDithered(picture, mode, keepHidden, out.palette, out.transparentIndex, &out);
    else
        remap(picture, mode, keepHidden, out.palette, out.transparentIndex, &out);
    return out;
}

} // namespace ColorQuantizer
