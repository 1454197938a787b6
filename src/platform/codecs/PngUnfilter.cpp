#include "platform/codecs/PngUnfilter.h"

#include <cstdlib>
#include <cstring>

namespace PngUnfilter {

namespace {

// The predictor written so that it compiles to conditional moves: the choice depends on the
// data, and branches on it mispredict about every other pixel.
inline int paeth(int a, int b, int c)
{
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    const int bOrC = pb <= pc ? b : c;
    return pa <= pb && pa <= pc ? a : bOrC;
}

// One version per pixel size, so that the loops over the bytes of a pixel unroll; screenshots
// are 3 and 4 bytes per pixel, everything else takes the general version.
template <int Bpp>
void sub(const std::uint8_t *in, std::uint8_t *out, std::size_t size, int bpp)
{
    const std::size_t step = Bpp ? Bpp : std::size_t(bpp);
    std::memcpy(out, in, step < size ? step : size);
    for (std::size_t i = step; i < size; ++i)
        out[i] = std::uint8_t(in[i] + out[i - step]);
}

void up(const std::uint8_t *in, const std::uint8_t *above, std::uint8_t *out, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        out[i] = std::uint8_t(in[i] + above[i]);
}

template <int Bpp>
void average(const std::uint8_t *in, const std::uint8_t *above, std::uint8_t *out, std::size_t size, int bpp)
{
    const std::size_t step = Bpp ? Bpp : std::size_t(bpp);
    const std::size_t first = step < size ? step : size;
    for (std::size_t i = 0; i < first; ++i)
        out[i] = std::uint8_t(in[i] + (above[i] >> 1));
    for (std::size_t i = step; i < size; ++i)
        out[i] = std::uint8_t(in[i] + ((out[i - step] + above[i]) >> 1));
}

template <int Bpp>
void paethRow(const std::uint8_t *in, const std::uint8_t *above, std::uint8_t *out, std::size_t size, int bpp)
{
    const std::size_t step = Bpp ? Bpp : std::size_t(bpp);
    const std::size_t first = step < size ? step : size;
    // Left of the first pixel, a and c are zero, and the predictor is the byte above.
    for (std::size_t i = 0; i < first; ++i)
        out[i] = std::uint8_t(in[i] + above[i]);
    for (std::size_t i = step; i < size; ++i)
        out[i] = std::uint8_t(in[i] + paeth(out[i - step], above[i], above[i - step]));
}

template <int Bpp>
bool dispatch(int type, const std::uint8_t *in, const std::uint8_t *above, std::uint8_t *out, std::size_t size,
              int bpp)
{
    switch (type) {
    case 0: std::memcpy(out, in, size); return true;
    case 1: sub<Bpp>(in, out, size, bpp); return true;
    case 2: up(in, above, out, size); return true;
    case 3: average<Bpp>(in, above, out, size, bpp); return true;
    case 4: paethRow<Bpp>(in, above, out, size, bpp); return true;
    default: return false;
    }
}

} // namespace

bool row(int type, const std::uint8_t *filtered, const std::uint8_t *above, std::uint8_t *out, std::size_t size,
         int bytesPerPixel)
{
    switch (bytesPerPixel) {
    case 3: return dispatch<3>(type, filtered, above, out, size, 3);
    case 4: return dispatch<4>(type, filtered, above, out, size, 4);
    default: return dispatch<0>(type, filtered, above, out, size, bytesPerPixel);
    }
}

} // namespace PngUnfilter
