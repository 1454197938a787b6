#include "platform/imaging/SoftShadow.h"

#include "platform/imaging/Compositing.h"
#include "platform/imaging/GaussianAlphaBlur.h"
#include "platform/imaging/ParallelRows.h"
#include "platform/imaging/RoundHalfEven.h"
#include "platform/imaging/StreamRow.h"
#include "platform/picture/PictureMemory.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

// The grown canvas is never built as a picture of its own: the alpha plane is produced row by
// row from the source (0 in the margins) and blurred horizontally into a small ring of rows,
// and the vertical pass writes each shadow row straight into the result, with the source
// pixels laid over it. On large pictures memory is the cost that matters: the result is the
// only large block this touches, and each band of rows stays in the cache while it is worked.

namespace SoftShadow {

namespace {

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define QUORBEL_AVX2_CLONE __attribute__((target_clones("avx2", "default")))
#else
#define QUORBEL_AVX2_CLONE
#endif

// The alpha the shadow sees for a source pixel: its own (255 without an alpha plane), or 0 for
// the transparent colour.
template <bool HasAlpha, bool UseKey>
[[gnu::always_inline]] inline std::uint8_t alphaOf(QRgb pixel, QRgb key)
{
    const std::uint8_t own = HasAlpha ? static_cast<std::uint8_t>(pixel >> 24) : 255;
    if constexpr (UseKey)
        return (pixel & 0x00ffffffu) == key ? 0 : own;
    return own;
}

// The loops below touch every pixel of the picture, each combination branch-free so that the
// compiler vectorises it; the AVX2 copies work on eight pixels at a time.
template <bool HasAlpha, bool UseKey>
[[gnu::always_inline]] inline void readLoop(const QRgb *source, int count, QRgb key, std::uint8_t *alpha)
{
    for (int x = 0; x < count; ++x)
        alpha[x] = alphaOf<HasAlpha, UseKey>(source[x], key);
}

QUORBEL_AVX2_CLONE void readAlpha(bool hasAlpha, bool useKey, const QRgb *source, int count, QRgb key,
                                  std::uint8_t *alpha)
{
    if (hasAlpha)
        useKey ? readLoop<true, true>(source, count, key, alpha) : readLoop<true, false>(source, count, key, alpha);
    else
        useKey ? readLoop<false, true>(source, count, key, alpha) : readLoop<false, false>(source, count, key, alpha);
}

// The shade at each alpha of `shadow`, flattened onto white or not.
QUORBEL_AVX2_CLONE void shadowSegment(const std::uint8_t *__restrict shadow, int count, QRgb shade, bool flatten,
                                      QRgb *__restrict target)
{
    if (flatten) {
        for (int x = 0; x < count; ++x)
            target[x] = Compositing::flattenPixelOntoWhite(shade | (QRgb(shadow[x]) << 24));
    } else {
        for (int x = 0; x < count; ++x)
            target[x] = shade | (QRgb(shadow[x]) << 24);
    }
}

// One pass for what would otherwise be three over the row: the shadow pixel, the source pixel
// laid over it where it is not transparent, and the flattening.
template <bool HasAlpha, bool UseKey, bool Flatten>
[[gnu::always_inline]] inline void composeLoop(const QRgb *__restrict source, int count, QRgb key,
                                               const std::uint8_t *__restrict shadow, QRgb shade,
                                               QRgb *__restrict target)
{
    for (int x = 0; x < count; ++x) {
        // Both loaded unconditionally: a load under the condition would keep the loop scalar.
        const QRgb sourcePixel = source[x];
        const QRgb shadowPixel = shade | (QRgb(shadow[x]) << 24);
        const QRgb alpha = alphaOf<HasAlpha, UseKey>(sourcePixel, key);
        const QRgb own = (sourcePixel & 0x00ffffffu) | (alpha << 24);
        const QRgb pixel = alpha != 0 ? own : shadowPixel;
        target[x] = Flatten ? Compositing::flattenPixelOntoWhite(pixel) : pixel;
    }
}

QUORBEL_AVX2_CLONE void composeSegment(bool hasAlpha, bool useKey, bool flatten, const QRgb *source, int count,
                                       QRgb key, const std::uint8_t *shadow, QRgb shade, QRgb *target)
{
    const int variant = (hasAlpha ? 4 : 0) | (useKey ? 2 : 0) | (flatten ? 1 : 0);
    switch (variant) {
    case 0: return composeLoop<false, false, false>(source, count, key, shadow, shade, target);
    case 1: return composeLoop<false, false, true>(source, count, key, shadow, shade, target);
    case 2: return composeLoop<false, true, false>(source, count, key, shadow, shade, target);
    case 3: return composeLoop<false, true, true>(source, count, key, shadow, shade, target);
    case 4: return composeLoop<true, false, false>(source, count, key, shadow, shade, target);
    case 5: return composeLoop<true, false, true>(source, count, key, shadow, shade, target);
    case 6: return composeLoop<true, true, false>(source, count, key, shadow, shade, target);
    default: return composeLoop<true, true, true>(source, count, key, shadow, shade, target);
    }
}

// How the shadow reads the source: alpha 0 also for the transparent colour and inside the
// transparent runs.
struct AlphaReader {
    bool hasAlpha;
    bool useKey;
    QRgb key;
    const PixelRuns *spans;

    void readRow(int y, const QRgb *source, int count, std::uint8_t *alpha) const
    {
        readAlpha(hasAlpha, useKey, source, count, key, alpha);
        if (!spans)
            return;
        for (const PixelRuns::Span &span : spans->row(y)) {
            const int begin = std::clamp(span.begin, 0, count);
            std::memset(
                alpha + begin, 0, static_cast<std::size_t>(std::clamp(span.end, begin, count) - begin));
        }
    }

    // Source row y as it lands in the result: its pixels that are not transparent, and under
    // the others the shadow pixel (`shade` at the alpha in `shadow`, indexed like `target`).
    // With `flatten`, composited onto white as it goes.
    void composeRow(int y, const QRgb *source, int count, const std::uint8_t *shadow, QRgb shade, bool flatten,
                    QRgb *target) const
    {
        int from = 0;
        if (spans) {
            for (const PixelRuns::Span &span : spans->row(y)) {
                const int begin = std::clamp(span.begin, from, count);
                const int end = std::clamp(span.end, begin, count);
                composeSegment(hasAlpha, useKey, flatten, source + from, begin - from, key, shadow + from, shade,
                               target + from);
                shadowSegment(shadow + begin, end - begin, shade, flatten, target + begin);
                from = end;
            }
        }
        composeSegment(hasAlpha, useKey, flatten, source + from, count - from, key, shadow + from, shade,
                       target + from);
    }
};

// The grown alpha plane after the horizontal pass, made row by row as the vertical pass asks
// for it. Margin rows are 0 everywhere and share one zero row. A source row whose alpha equals
// the previous one's shares that row's result (screenshots are full of such runs), and the
// vertical pass sees the shared pointer and skips comparing them. Results live in a ring of
// 2 × radius + 2 rows: a row leaves it only once it is above every window still to come.
class HorizontalRows {
public:
    HorizontalRows(const Picture &picture, const AlphaReader &reader, const GaussianKernel &kernel, int width,
                   int height, int margin)
        : m_picture(picture), m_reader(reader), m_rowBlur(kernel, width), m_radius(kernel.radius), m_width(width),
          m_margin(margin),
          m_sourceWidth(picture.width()), m_sourceHeight(picture.height()),
          m_zero(width, 0), m_previousLine(width), m_ring(static_cast<std::size_t>(2 * kernel.radius + 2) * width),
          m_ringRows(2 * kernel.radius + 2), m_rows(height, m_zero.data())
    {
        std::memset(m_rowBlur.line(), 0, width);
    }

    std::span<const std::uint8_t *const> rows() const { return m_rows; }

    void produceFrom(int row) { m_next = row; }

    void produceUpTo(int row)
    {
        for (; m_next <= row; ++m_next) {
            const int sourceRow = m_next - m_margin;
            if (sourceRow < 0 || sourceRow >= m_sourceHeight)
                continue; // stays the zero row
            std::uint8_t *line = m_rowBlur.line();
            m_reader.readRow(sourceRow, m_picture.constRow(sourceRow), m_sourceWidth, line + m_margin);
            std::uint8_t *previous = m_previousLine.data();
            const int first = m_last ? GaussianAlphaBlur::firstDifference(line, previous, 0, m_width) : 0;
            if (first == m_width) {
                m_rows[m_next] = m_last;
                continue;
            }
            std::uint8_t *slot = m_ring.data() + static_cast<std::size_t>(m_slot) * m_width;
            m_slot = (m_slot + 1) % m_ringRows;
            const int last = m_last ? GaussianAlphaBlur::lastDifference(line, previous, first, m_width) : m_width - 1;
            // A torn edge changes each row in a few pixels only: the result of the row before
            // then holds everywhere but within the kernel's reach of them.
            const int from = first - m_radius;
            const int to = last + 1 + m_radius;
            if (m_last && (to - from) * 4 < m_width) {
                std::memcpy(slot, m_last, m_width);
                m_rowBlur.blurRange(slot, from, to);
            } else {
                m_rowBlur.blur(slot);
            }
            std::memcpy(previous + first, line + first, static_cast<std::size_t>(last + 1 - first));
            m_rows[m_next] = slot;
            m_last = slot;
        }
    }

private:
    const Picture &m_picture;
    const AlphaReader &m_reader;
    GaussianAlphaBlur::RowBlur m_rowBlur;
    int m_radius;
    int m_width;
    int m_margin;
    int m_sourceWidth;
    int m_sourceHeight;
    std::vector<std::uint8_t> m_zero;
    std::vector<std::uint8_t> m_previousLine;
    std::vector<std::uint8_t> m_ring;
    int m_ringRows;
    int m_slot = 0;
    const std::uint8_t *m_last = nullptr;
    std::vector<const std::uint8_t *> m_rows;
    int m_next = 0;
};

} // namespace

int growth(double radius, int offsetX, int offsetY)
{
    const long long offset = std::max(std::llabs(offsetX), std::llabs(offsetY));
    const long long blur = radius > 0 ? static_cast<long long>(std::trunc(std::min(5.0 * radius, 1e9))) : 0;
    return static_cast<int>(std::clamp(2 * offset + blur, 1LL, 1LL << 30));
}

int shadeChannel(int intensity, int channel)
{
    // Intensities above 100 would go below black; they are held at black.
    const std::int64_t value = Imaging::roundHalfEven((25500.0 - 255.0 * intensity) / 100.0) + channel;
    return static_cast<int>(std::clamp<std::int64_t>(value, 0, 255));
}

QRgb shade(int intensity, QRgb colour)
{
    return qRgb(shadeChannel(intensity, qRed(colour)), shadeChannel(intensity, qGreen(colour)),
                shadeChannel(intensity, qBlue(colour)));
}

Picture apply(const Picture &picture, const Params &params, int threads)
{
    if (picture.isEmpty())
        return {};
    const int grow = growth(params.radius, params.offsetX, params.offsetY);
    const long long grownWidth = static_cast<long long>(picture.width()) + grow;
    const long long grownHeight = static_cast<long long>(picture.height()) + grow;
    if (!Picture::sizeAllowed(grownWidth, grownHeight))
        return {};
    const int width = static_cast<int>(grownWidth);
    const int height = static_cast<int>(grownHeight);
    const int margin = grow / 2;
    const int sourceWidth = picture.width();
    const int sourceHeight = picture.height();
    const AlphaReader reader {picture.hasAlpha(), params.transparentColour.has_value(),
        params.transparentColour.value_or(0) & 0x00ffffffu, params.transparentRuns};
    if (threads <= 0)
        threads = ParallelRows::threadsFor(grownWidth * grownHeight);
    const GaussianKernel kernel = GaussianAlphaBlur::kernel(params.radius);

    QImage image = PictureMemory::allocate(width, height, QImage::Format_ARGB32);
    if (image.isNull())
        return {};
    // One bits() call before the threads start: scanLine() bumps a detach counter, which two
    // threads must not do at once.
    uchar *bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const QRgb shadeRgb = shade(params.intensity, params.colour) & 0x00ffffffu;
    const int ox = params.offsetX;
    const int oy = params.offsetY;
    // The shadow at (x, y) is the blurred alpha at (x − ox, y − oy); outside the plane it is 0.
    const bool flatten = params.flattenOntoWhite;
    ParallelRows::run(height, threads, [&](int begin, int end) {
        // This band's shadow rows are begin − oy .. end − oy; the plane rows around them are
        // blurred horizontally on demand into a ring that holds just the kernel's window.
        const int firstRow = std::clamp(begin - oy, 0, height - 1);
        HorizontalRows plane(picture, reader, kernel, width, height, margin);
        GaussianAlphaBlur::ColumnBlur columnBlur(kernel, width, plane.rows(), firstRow);
        plane.produceFrom(std::max(firstRow - kernel.radius, 0));
        // A shadow row lands in the result shifted by ox; the zeros on either side of it are
        // what the result shows where the shift leaves the plane (|ox| < width, since the
        // canvas grows by at least twice the offset).
        const int pad = std::abs(ox);
        std::vector<std::uint8_t> shadowBuffer(static_cast<std::size_t>(width) + 2 * pad, 0);
        const std::vector<std::uint8_t> noShadow(width, 0);
        // Each row is made here, where it stays in the cache, and then streamed into the result.
        std::vector<QRgb> rowBuffer(width);
        QRgb *target = rowBuffer.data();
        for (int y = begin; y < end; ++y) {
            const int sy = y - oy;
            const std::uint8_t *shadowRow = noShadow.data();
            if (sy >= 0 && sy < height) {
                plane.produceUpTo(std::min(sy + kernel.radius, height - 1));
                columnBlur.blurRow(sy, shadowBuffer.data() + pad);
                shadowRow = shadowBuffer.data() + pad - ox;
            }
            const int py = y - margin;
            if (py >= 0 && py < sourceHeight) {
                shadowSegment(shadowRow, margin, shadeRgb, flatten, target);
                reader.composeRow(py, picture.constRow(py), sourceWidth, shadowRow + margin, shadeRgb, flatten,
                                   target + margin);
                const int right = margin + sourceWidth;
                shadowSegment(shadowRow + right, width - right, shadeRgb, flatten, target + right);
            } else {
                shadowSegment(shadowRow, width, shadeRgb, flatten, target);
            }
            Imaging::streamRow(reinterpret_cast<QRgb *>(bits + stride * y), target, width);
        }
    });
    if (params.flattenOntoWhite)
        image.reinterpretAsFormat(QImage::Format_RGB32);

    Picture result(image, picture.dpiX(), picture.dpiY());
    return result;
}

} // namespace SoftShadow
