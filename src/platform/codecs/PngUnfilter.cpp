#include "platform/codecs/PngUnfilter.h"

#include <cstdlib>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

#ifdef __SSE2__
// Average and Paeth of 3- and 4-byte pixels, a pixel at a time with its channels side by side in
// 16-bit lanes: each byte depends on the byte a pixel to its left, so the channels are the only
// parallel work there is. (Sub is faster as plain bytes.)

// A pixel's bytes in the low 16-bit lanes. Four-byte moves are used even for 3-byte pixels where
// the row goes on: the fourth byte belongs to the next pixel, which is written after. The last
// pixel of such a row moves through general registers, as its row may end its buffer.
template <int Width>
inline __m128i loadPixel(const std::uint8_t *p)
{
    std::uint32_t v;
    if constexpr (Width == 3)
        v = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
    else
        std::memcpy(&v, p, 4);
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(v)), _mm_setzero_si128());
}

template <int Width>
inline void storePixel(std::uint8_t *p, __m128i pixel)
{
    const std::uint32_t v = std::uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(pixel, pixel)));
    if constexpr (Width == 3) {
        p[0] = std::uint8_t(v);
        p[1] = std::uint8_t(v >> 8);
        p[2] = std::uint8_t(v >> 16);
    } else {
        std::memcpy(p, &v, 4);
    }
}

inline __m128i absolute(__m128i x)
{
    return _mm_max_epi16(x, _mm_sub_epi16(_mm_setzero_si128(), x));
}

inline __m128i select(__m128i mask, __m128i yes, __m128i no)
{
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// `predict(a, b, c)` with a the reconstructed pixel to the left, b the one above, c above-left.
template <int Bpp, typename Predictor>
void pixelwise(const std::uint8_t *in, const std::uint8_t *above, std::uint8_t *out, std::size_t size,
               Predictor predict)
{
    __m128i a = _mm_setzero_si128();
    __m128i c = _mm_setzero_si128();
    auto step = [&]<int Width>(std::size_t i) {
        const __m128i b = loadPixel<Width>(above + i);
        // The lanes' high bytes are zero, so a byte-wise add wraps each sample as PNG wants.
        a = _mm_add_epi8(loadPixel<Width>(in + i), predict(a, b, c));
        storePixel<Width>(out + i, a);
        c = b;
    };
    std::size_t i = 0;
    for (; i + 4 <= size; i += Bpp)
        step.template operator()<4>(i);
    for (; i + Bpp <= size; i += Bpp)
        step.template operator()<Bpp>(i);
}

template <int Bpp>
void averageSse2(const std::uint8_t *in, const std::uint8_t *above, std::uint8_t *out, std::size_t size)
{
    pixelwise<Bpp>(in, above, out, size,
                   [](__m128i a, __m128i b, __m128i) { return _mm_srli_epi16(_mm_add_epi16(a, b), 1); });
}

template <int Bpp>
void paethSse2(const std::uint8_t *in, const std::uint8_t *above, std::uint8_t *out, std::size_t size)
{
    pixelwise<Bpp>(in, above, out, size, [](__m128i a, __m128i b, __m128i c) {
        // With p = a + b - c: |p - a| = |b - c|, |p - b| = |a - c|, |p - c| = |b - c + a - c|.
        const __m128i bc = _mm_sub_epi16(b, c);
        const __m128i ac = _mm_sub_epi16(a, c);
        const __m128i pa = absolute(bc);
        const __m128i pb = absolute(ac);
        const __m128i pc = absolute(_mm_add_epi16(bc, ac));
        const __m128i least = _mm_min_epi16(pa, _mm_min_epi16(pb, pc));
        return select(_mm_cmpeq_epi16(least, pa), a, select(_mm_cmpeq_epi16(least, pb), b, c));
    });
}
#endif

template <int Bpp>
bool dispatch(int type, const std::uint8_t *in, const std::uint8_t *above, std::uint8_t *out, std::size_t size,
              int bpp)
{
#ifdef __SSE2__
    if constexpr (Bpp == 3 || Bpp == 4) {
        switch (type) {
        case 3: averageSse2<Bpp>(in, above, out, size); return true;
        case 4: paethSse2<Bpp>(in, above, out, size); return true;
        default: break;
        }
    }
#endif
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
