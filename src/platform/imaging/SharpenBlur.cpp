/*
 * Changes the pixels of an area by Laplacian sharpening or by a separable Gaussian blur. Both keep
 * the picture as it was, so every pixel reads unchanged neighbours while `AreaRows::change` hands
 * out the area span by span, and both clamp coordinates at the picture's edges. `blurWeights`
 * builds the 16.16 kernel from `blurSigma`. `blur` runs the vertical pass into a padded row
 * buffer, then the horizontal pass over that buffer, both through
 * `GaussianAlphaBlur::convolveSpan`.
 */
#include "platform/imaging/SharpenBlur.h"

#include "platform/imaging/AreaRows.h"
#include "platform/imaging/GaussianAlphaBlur.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Imaging {

namespace {

int roundedTenths(int value)
{
    // Integer division truncates towards zero, so each sign is rounded on its own: 15 gives 2, −15
    // gives −2, 14 gives 1.
    return value >= 0 ? (value + 5) / 10 : -((-value + 5) / 10);
}

} // namespace

void sharpen(
    Picture &picture, const QRegion &area, int intensity, int neighbourhood, const Progress &progress)
{
    // Intensity 0 makes every correction 0, so the pixels are written back unchanged.
    intensity = std::clamp(intensity, 0, 10);
    // Any neighbourhood below 8 uses the 4 direct neighbours.
    const bool diagonals = neighbourhood >= 8;
    const int count = diagonals ? 8 : 4;
    // The pixels as they were, shared with the picture until its rows are rewritten.
    const Picture original = picture;
    const int width = original.width();
    const int height = original.height();
    AreaRows::change(picture, area, progress, [&](int y, QRgb *line, int left, int spanWidth) {
        // On the first and last rows the missing neighbour row is the row itself.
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
            // Intensity 10, 4 neighbours, a centre of 100 and neighbours summing to 360 give 10 ×
            // (400 − 360) = 400, which rounds to 40 tenths, so the result is 140.
            for (int c = 0; c < 3; ++c)
                out[c] = std::clamp(
                    channels[c] + roundedTenths(intensity * (count * channels[c] - sums[c])), 0, 255);
            line[x] = qRgba(out[0], out[1], out[2], qAlpha(centre));
        }
    });
}

double blurSigma(int radius)
{
    // √(2 ln 255) is about 3.33, so a radius of 10 gives a sigma of about 3.0.
    return radius / std::sqrt(2.0 * std::log(255.0));
}

std::vector<std::int32_t> blurWeights(int radius)
{
    radius = std::clamp(radius, 0, 100);
    // A single tap of 65536 copies each pixel unchanged.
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
    // Rounding each weight separately can leave the sum off by a few units; putting the rest on
    // the centre keeps a flat area exactly flat.
    weights[std::size_t(radius)] += 65536 - sum;
    return weights;
}

void blur(Picture &picture, const QRegion &area, int radius, const Progress &progress)
{
    radius = std::min(radius, 100);
    // Progress still reaches 100 when nothing changes, so a caller waiting for completion sees it.
    if (radius <= 0 || picture.isEmpty()) {
        if (progress)
            progress(100);
        return;
    }
    const std::vector<std::int32_t> weights = blurWeights(radius);
    const int taps = int(weights.size());
    const Picture original = picture;
    const int width = original.width();
    const int height = original.height();
    AreaRows::change(picture, area, progress, [&](int y, QRgb *line, int left, int spanWidth) {
        // The columns the span's horizontal pass reads, blurred down first into `padded`, whose
        // ends repeat the picture's edge pixels. Both passes run over the channel bytes as they
        // lie, tap by tap, so the inner loops are plain multiply-adds the compiler vectorises.
        const int from = std::max(left - radius, 0);
        const int to = std::min(left + spanWidth + radius, width);
        // Kept per thread and reused across spans; `acc` and `padded` are sized for the full width
        // plus both margins, so any span fits.
        thread_local std::vector<const std::uint8_t *> rows;
        thread_local std::vector<std::int32_t> acc;
        thread_local std::vector<std::uint8_t> padded;
        rows.resize(std::size_t(taps));
        acc.resize(std::size_t(width + 2 * radius) * 4);
        padded.resize(std::size_t(width + 2 * radius) * 4);
        // Tap k reads source row y + k − radius, clamped, so rows beyond the top and bottom repeat
        // the edge row.
        for (int k = 0; k < taps; ++k)
            rows[std::size_t(k)] = reinterpret_cast<const std::uint8_t *>(
                                       original.constRow(std::clamp(y + k - radius, 0, height - 1)))
                + 4 * from;
        // `middle` is where column 0 lies, so column x sits at middle + 4x for x from −radius.
        std::uint8_t *middle = padded.data() + 4 * radius;
        GaussianAlphaBlur::convolveSpan(
            rows.data(), weights.data(), taps, 4 * (to - from), acc.data(), middle + 4 * from);
        // Columns beyond the picture's edge are those of the edge.
        for (int x = left - radius; x < from; ++x)
            std::memcpy(middle + 4 * x, middle + 4 * from, 4);
        for (int x = to; x < left + spanWidth + radius; ++x)
            std::memcpy(middle + 4 * x, middle + 4 * (to - 1), 4);
        const std::uint8_t *centre = middle + 4 * left;
        // Pointing tap k at the padded row shifted by k − radius pixels lets the same column
        // routine do the horizontal pass.
        for (int k = 0; k < taps; ++k)
            rows[std::size_t(k)] = centre + 4 * (k - radius);
        thread_local std::vector<std::uint8_t> out;
        out.resize(std::size_t(spanWidth) * 4);
        GaussianAlphaBlur::convolveSpan(
            rows.data(), weights.data(), taps, 4 * spanWidth, acc.data(), out.data());
        for (int x = 0; x < spanWidth; ++x) {
            QRgb blurred;
            std::memcpy(&blurred, out.data() + 4 * x, 4);
            // The blurred alpha byte is dropped; the pixel keeps its own alpha.
            line[left + x] = (blurred & 0x00ffffffu) | (line[left + x] & 0xff000000u);
        }
    });
}

} // namespace Imaging
