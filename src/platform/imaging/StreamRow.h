#pragma once

#include <QRgb>

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Imaging {

// Copies a row made in a small buffer into a large result without reading the result first:
// ordinary stores fetch each line of the target before overwriting it, which on a picture of
// hundreds of megabytes adds a third to the memory traffic. Non-temporal stores skip that.
inline void streamRow(QRgb *target, const QRgb *source, int count)
{
#if defined(__SSE2__)
    int x = 0;
    for (; x < count && (reinterpret_cast<std::uintptr_t>(target + x) & 15) != 0; ++x)
        target[x] = source[x];
    for (; x + 4 <= count; x += 4)
        _mm_stream_si128(reinterpret_cast<__m128i *>(target + x),
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(source + x)));
    for (; x < count; ++x)
        target[x] = source[x];
    // Non-temporal stores are weakly ordered; the fence makes them visible before anything the
    // thread does next (its band ending, say).
    _mm_sfence();
#else
    std::memcpy(target, source, static_cast<std::size_t>(count) * sizeof(QRgb));
#endif
}

} // namespace Imaging
