#include "platform/imaging/SharpenBlur.h"

#include "platform/imaging/AreaRows.h"

#include <algorithm>
#include <cmath>

namespace Imaging {

namespace {

int roundedTenths(int value)
{
    return value >= 0 ? (value + 5) / 10 : -((-value + 5) / 10);
}

} // namespace

void sharpen(Picture &picture, const QRegion &area, int intensity, int neighbourhood, const Progress &progress)
{
    intensity = std::clamp(intensity, 0, 10);
    const bool diagonals = neighbourhood >= 8;
    const int count = diagonals ? 8 : 4;
    // The pixels as they were, shared with the picture until its rows are rewritten.
    const Picture original = picture;
    const int width = original.width();
    const int height = original.height();
    AreaRows::change(picture, area, progress, [&](int y, QRgb *line, int left, int spanWidth) {
        const QRgb *above = original.constRow(std::max(y - 1, 0));
        const QRgb *here = original.constRow(y);
        const QRgb *below = original.constRow(std::min(y + 1, height - 1));
        for (int x = left; x < left + spanWidth; ++x) {
            const int l = std::max(x - 1, 0);
            const int r = std::min(x + 1, width - 1);
            const QRgb centre = here[x];
            int sums[3] = {};
            auto add = [&](QRgb p) {
                sums[0] += qRed(p);
                sums[1] += qGreen(p);
                sums[2] += qBlue(p);
            };
            add(above[x]);
            add(below[x]);
            add(here[l]);
            add(here[r]);
            if (diagonals) {
                add(above[l]);
                add(above[r]);
                add(below[l]);
                add(below[r]);
            }
            const int channels[3] = {qRed(centre), qGreen(centre), qBlue(centre)};
            int out[3];
            for (int c = 0; c < 3; ++c)
                out[c] = std::clamp(channels[c] + roundedTenths(intensity * (count * channels[c] - sums[c])), 0, 255);
            line[x] = qRgba(out[0], out[1], out[2], qAlpha(centre));
        }
    });
}

double blurSigma(int radius)
{
    return radius / std::sqrt(2.0 * std::log(255.0));
}

std::vector<std::int32_t> blurWeights(int radius)
{
    radius = std::clamp(radius, 0, 100);
    if (radius == 0)
        return {65536};
    const double sigma = blurSigma(radius);
    std::vector<double> raw(std::size_t(2 * radius + 1));
    double total = 0;
    for (int i = -radius; i <= radius; ++i)
        total += raw[std::size_t(i + radius)] = std::exp(-double(i) * i / (2 * sigma * sigma));
    std::vector<std::int32_t> weights(raw.size());
    std::int32_t sum = 0;
    for (std::size_t i = 0; i < raw.size(); ++i)
        sum += weights[i] = std::int32_t(std::lround(65536.0 * raw[i] / total));
    weights[std::size_t(radius)] += 65536 - sum;
    return weights;
}

void blur(Picture &picture, const QRegion &area, int radius, const Progress &progress)
{
    radius = std::min(radius, 100);
    if (radius <= 0 || picture.isEmpty()) {
        if (progress)
            progress(100);
        return;
    }
    const std::vector<std::int32_t> weights = blurWeights(radius);
    const Picture original = picture;
    const int width = original.width();
    const int height = original.height();
    AreaRows::change(picture, area, progress, [&](int y, QRgb *line, int left, int spanWidth) {
        // The columns the span's horizontal pass reads, blurred down first.
        const int from = std::max(left - radius, 0);
        const int to = std::min(left + spanWidth + radius, width);
        thread_local std::vector<QRgb> column;
        column.resize(std::size_t(width));
        thread_local std::vector<const QRgb *> rows;
        rows.resize(weights.size());
        for (int k = -radius; k <= radius; ++k)
            rows[std::size_t(k + radius)] = original.constRow(std::clamp(y + k, 0, height - 1));
        for (int x = from; x < to; ++x) {
            std::int32_t r = 32768, g = 32768, b = 32768;
            for (std::size_t k = 0; k < weights.size(); ++k) {
                const QRgb p = rows[k][x];
                r += weights[k] * qRed(p);
                g += weights[k] * qGreen(p);
                b += weights[k] * qBlue(p);
            }
            column[std::size_t(x)] = qRgb(r >> 16, g >> 16, b >> 16);
        }
        for (int x = left; x < left + spanWidth; ++x) {
            std::int32_t r = 32768, g = 32768, b = 32768;
            for (int k = -radius; k <= radius; ++k) {
                const QRgb p = column[std::size_t(std::clamp(x + k, 0, width - 1))];
                const std::int32_t w = weights[std::size_t(k + radius)];
                r += w * qRed(p);
                g += w * qGreen(p);
                b += w * qBlue(p);
            }
            line[x] = qRgba(r >> 16, g >> 16, b >> 16, qAlpha(line[x]));
        }
    });
}

} // namespace Imaging
