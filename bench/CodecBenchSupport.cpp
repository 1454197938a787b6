/*
 * Implements the codec benchmark helpers: picking shot or tall by argument 0, flattening a picture
 * into packed bytes for libraries that take raw arrays, and scoring decoded bytes against the
 * source. psnr reads the same R, G, B(, A) layout that packed writes, so a codec round trip
 * compares like with like.
 */
#include "CodecBenchSupport.h"

#include <cmath>
#include <limits>

namespace CodecBench {

const Picture &picture(const benchmark::State &state)
{
    return state.range(0) == 0 ? BenchPictures::shot() : BenchPictures::tall();
}

bool havePicture(benchmark::State &state)
{
    if (!picture(state).isEmpty())
        return true;
    state.SkipWithError("benchmark pictures missing");
    return false;
}

std::vector<std::uint8_t> packed(const Picture &picture, int channels)
{
    // Sized for channels bytes per pixel; the loop writes red, green and blue, plus alpha only
    // when channels is 4.
    std::vector<std::uint8_t> out(std::size_t(picture.width()) * picture.height() * channels);
    std::uint8_t *p = out.data();
    for (int y = 0; y < picture.height(); ++y) {
        const QRgb *line = picture.constRow(y);
        for (int x = 0; x < picture.width(); ++x) {
            *p++ = std::uint8_t(qRed(line[x]));
            *p++ = std::uint8_t(qGreen(line[x]));
            *p++ = std::uint8_t(qBlue(line[x]));
            if (channels == 4)
                *p++ = std::uint8_t(qAlpha(line[x]));
        }
    }
    return out;
}

double psnr(const Picture &a, const std::vector<std::uint8_t> &rgb, int channels)
{
    // A buffer of the wrong size scores 0 dB.
    if (rgb.size() != std::size_t(a.width()) * a.height() * channels)
        return 0;
    double sum = 0;
    const std::uint8_t *p = rgb.data();
    for (int y = 0; y < a.height(); ++y) {
        const QRgb *pa = a.constRow(y);
        // Steps by channels, so an alpha byte is skipped, not compared.
        for (int x = 0; x < a.width(); ++x, p += channels) {
            const int dr = qRed(pa[x]) - p[0];
            const int dg = qGreen(pa[x]) - p[1];
            const int db = qBlue(pa[x]) - p[2];
            sum += dr * dr + dg * dg + db * db;
        }
    }
    if (sum == 0)
        return std::numeric_limits<double>::infinity();
    // With the peak summed over three channels and all pixels: a 1920×1080 result off by one in
    // every channel gives sum 6220800 and 10·log10(65025) ≈ 48.1 dB.
    return 10.0 * std::log10(255.0 * 255.0 * 3.0 * a.width() * a.height() / sum);
}

void report(benchmark::State &state, std::size_t bytes)
{
    state.counters["bytes"] = benchmark::Counter(double(bytes));
    state.SetLabel(state.range(0) == 0 ? "shot" : "tall");
}

} // namespace CodecBench
