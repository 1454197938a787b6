#include "platform/imaging/Resample.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Imaging {

namespace {

// Fixed-point weights of 8 bits: exact enough for 8-bit channels, and the products of two
// weights and a channel still fit in 32 bits.
constexpr int WeightBits = 8;
constexpr int WeightOne = 1 << WeightBits;

struct Tap {
    int first;
    int second;
    int weight; // of `second`, 0..WeightOne
};

// For every target position, the two source positions around its centre and the weight of the
// second, with the edges held.
std::vector<Tap> linearTaps(int sourceLength, int targetLength)
{
    std::vector<Tap> taps(static_cast<std::size_t>(targetLength));
    const double scale = double(sourceLength) / targetLength;
    for (int i = 0; i < targetLength; ++i) {
        const double centre = std::clamp((i + 0.5) * scale - 0.5, 0.0, double(sourceLength - 1));
        const int first = int(centre);
        const int second = std::min(first + 1, sourceLength - 1);
        const int weight = int((centre - first) * WeightOne + 0.5);
        taps[std::size_t(i)] = {first, second, weight};
    }
    return taps;
}

std::vector<int> nearestTaps(int sourceLength, int targetLength)
{
    std::vector<int> taps(static_cast<std::size_t>(targetLength));
    for (int i = 0; i < targetLength; ++i)
        taps[std::size_t(i)] = std::min(int((std::int64_t(2 * i + 1) * sourceLength) / (2 * std::int64_t(targetLength))),
            sourceLength - 1);
    return taps;
}

inline QRgb blend(QRgb a, QRgb b, int weight)
{
    const int keep = WeightOne - weight;
    // Red and blue together, then green: two multiplications for three channels.
    const std::uint32_t redBlue = (((a & 0xff00ffu) * keep + (b & 0xff00ffu) * weight) >> WeightBits) & 0xff00ffu;
    const std::uint32_t green = (((a & 0x00ff00u) * keep + (b & 0x00ff00u) * weight) >> WeightBits) & 0x00ff00u;
    return 0xff000000u | redBlue | green;
}

void resampleNearest(const Picture &source, Picture &target)
{
    const std::vector<int> columns = nearestTaps(source.width(), target.width());
    const std::vector<int> rows = nearestTaps(source.height(), target.height());
    const int width = target.width();
    int previous = -1;
    for (int y = 0; y < target.height(); ++y) {
        QRgb *out = target.row(y);
        const int sourceRow = rows[std::size_t(y)];
        if (sourceRow == previous) {
            // An enlargement repeats whole rows; copying the one made before is cheaper.
            std::copy_n(target.constRow(y - 1), width, out);
            continue;
        }
        const QRgb *in = source.constRow(sourceRow);
        for (int x = 0; x < width; ++x)
            out[x] = in[columns[std::size_t(x)]] | 0xff000000u;
        previous = sourceRow;
    }
}

void resampleLinear(const Picture &source, Picture &target)
{
    const std::vector<Tap> columns = linearTaps(source.width(), target.width());
    const std::vector<Tap> rows = linearTaps(source.height(), target.height());
    const int width = target.width();
    // Source rows interpolated across once each, kept while the target rows that use them go by.
    struct Line {
        int row = -1;
        std::vector<QRgb> pixels;
    };
    Line lines[2];
    for (Line &line : lines)
        line.pixels.resize(std::size_t(width));
    // The line of source row `row`, filled into the slot other than `keep` when it is not there.
    auto lineOf = [&](int row, int keep) -> int {
        for (int i = 0; i < 2; ++i)
            if (lines[i].row == row)
                return i;
        const int slot = keep == 0 ? 1 : 0;
        const QRgb *in = source.constRow(row);
        QRgb *out = lines[slot].pixels.data();
        for (int x = 0; x < width; ++x) {
            const Tap &tap = columns[std::size_t(x)];
            out[x] = blend(in[tap.first], in[tap.second], tap.weight);
        }
        lines[slot].row = row;
        return slot;
    };
    for (int y = 0; y < target.height(); ++y) {
        const Tap &tap = rows[std::size_t(y)];
        // The line the lower row needs is kept while the upper one is fetched.
        const int keepForLower = lines[0].row == tap.second ? 0 : (lines[1].row == tap.second ? 1 : -1);
        const int upper = lineOf(tap.first, keepForLower);
        const int lower = lineOf(tap.second, upper);
        const QRgb *a = lines[upper].pixels.data();
        const QRgb *b = lines[lower].pixels.data();
        QRgb *out = target.row(y);
        for (int x = 0; x < width; ++x)
            out[x] = blend(a[x], b[x], tap.weight);
    }
}

} // namespace

Picture resample(const Picture &source, QSize target, ResampleFilter filter)
{
    if (source.isEmpty() || target.isEmpty() || !Picture::sizeAllowed(target.width(), target.height()))
        return {};
    Picture result = Picture::uninitialised(target.width(), target.height(), false, source.dpiX(), source.dpiY());
    if (result.isEmpty())
        return {};
    if (filter == ResampleFilter::Nearest)
        resampleNearest(source, result);
    else
        resampleLinear(source, result);
    return result;
}

} // namespace Imaging
