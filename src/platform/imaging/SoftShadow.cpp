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

// The alpha the shadow sees for each source pixel: its own (255 without an alpha plane), or 0
// for the transparent colour and inside the transparent runs. Each combination has its own branch-free loop,
// so the compiler vectorises it; these loops touch every pixel of the picture.
struct AlphaReader {
    bool hasAlpha;
    bool useKey;
    QRgb key;
    const PixelRuns *spans;

    template <bool HasAlpha, bool UseKey>
    static std::uint8_t alphaOf(QRgb pixel, QRgb key)
    {
        const std::uint8_t own = HasAlpha ? static_cast<std::uint8_t>(pixel >> 24) : 255;
        if constexpr (UseKey)
            return (pixel & 0x00ffffffu) == key ? 0 : own;
        return own;
    }

    template <bool HasAlpha, bool UseKey>
    static void readRow(const QRgb *source, int count, QRgb key, std::uint8_t *alpha)
    {
        for (int x = 0; x < count; ++x)
            alpha[x] = alphaOf<HasAlpha, UseKey>(source[x], key);
    }

    // Lays the source pixels that are not transparent over the target row.
    template <bool HasAlpha, bool UseKey>
    static void overlayRow(const QRgb *source, int count, QRgb key, QRgb *target)
    {
        for (int x = 0; x < count; ++x) {
            const QRgb alpha = alphaOf<HasAlpha, UseKey>(source[x], key);
            const QRgb pixel = (source[x] & 0x00ffffffu) | (alpha << 24);
            target[x] = alpha != 0 ? pixel : target[x];
        }
    }

    void readRow(int y, const QRgb *source, int count, std::uint8_t *alpha) const
    {
        if (hasAlpha)
            useKey ? readRow<true, true>(source, count, key, alpha) : readRow<true, false>(source, count, key, alpha);
        else
            useKey ? readRow<false, true>(source, count, key, alpha) : readRow<false, false>(source, count, key, alpha);
        if (!spans)
            return;
        for (const PixelRuns::Span &span : spans->row(y)) {
            const int begin = std::clamp(span.begin, 0, count);
            std::memset(
                alpha + begin, 0, static_cast<std::size_t>(std::clamp(span.end, begin, count) - begin));
        }
    }

    // Row y of the source over the target, but for its transparent runs.
    void overlayRow(int y, const QRgb *source, int count, QRgb *target) const
    {
        int from = 0;
        if (spans) {
            for (const PixelRuns::Span &span : spans->row(y)) {
                const int begin = std::clamp(span.begin, from, count);
                overlaySegment(source + from, begin - from, target + from);
                from = std::clamp(span.end, begin, count);
            }
        }
        overlaySegment(source + from, count - from, target + from);
    }

    void overlaySegment(const QRgb *source, int count, QRgb *target) const
    {
        if (hasAlpha)
            useKey ? overlayRow<true, true>(source, count, key, target)
                   : overlayRow<true, false>(source, count, key, target);
        else
            useKey ? overlayRow<false, true>(source, count, key, target)
                   : overlayRow<false, false>(source, count, key, target);
    }
};

// One row of shadow: the shade at the blurred alpha. Kept apart, with its values in locals, so
// that the compiler sees nothing aliased and vectorises it.
void shadeRow(const std::uint8_t *__restrict alpha, int count, QRgb shade, QRgb *__restrict target)
{
    for (int x = 0; x < count; ++x)
        target[x] = shade | (QRgb(alpha[x]) << 24);
}

// The grown alpha plane after the horizontal pass, made row by row as the vertical pass asks
// for it. Margin rows are 0 everywhere and share one zero row. A source row whose alpha equals
// the previous one's shares that row's result (screenshots are full of such runs), and the
// vertical pass sees the shared pointer and skips comparing them. Results live in a ring of
// 2 × radius + 2 rows: a row leaves it only once it is above every window still to come.
class HorizontalRows {
public:
    HorizontalRows(const Picture &picture, const AlphaReader &alphaOf, const GaussianKernel &kernel, int width,
                   int height, int margin)
        : m_picture(picture), m_alphaOf(alphaOf), m_rowBlur(kernel, width), m_width(width), m_margin(margin),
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
            m_alphaOf.readRow(sourceRow, m_picture.constRow(sourceRow), m_sourceWidth, line + m_margin);
            if (m_last && std::memcmp(line, m_previousLine.data(), m_width) == 0) {
                m_rows[m_next] = m_last;
                continue;
            }
            std::memcpy(m_previousLine.data(), line, m_width);
            std::uint8_t *slot = m_ring.data() + static_cast<std::size_t>(m_slot) * m_width;
            m_slot = (m_slot + 1) % m_ringRows;
            m_rowBlur.blur(slot);
            m_rows[m_next] = slot;
            m_last = slot;
        }
    }

private:
    const Picture &m_picture;
    const AlphaReader &m_alphaOf;
    GaussianAlphaBlur::RowBlur m_rowBlur;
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
    const AlphaReader alphaOf {picture.hasAlpha(), params.transparentColour.has_value(),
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
    const int xFrom = std::clamp(ox, 0, width);
    const int xTo = std::clamp(width + ox, 0, width);
    ParallelRows::run(height, threads, [&](int begin, int end) {
        // This band's shadow rows are begin − oy .. end − oy; the plane rows around them are
        // blurred horizontally on demand into a ring that holds just the kernel's window.
        const int firstRow = std::clamp(begin - oy, 0, height - 1);
        HorizontalRows plane(picture, alphaOf, kernel, width, height, margin);
        GaussianAlphaBlur::ColumnBlur columnBlur(kernel, width, plane.rows(), firstRow);
        plane.produceFrom(std::max(firstRow - kernel.radius, 0));
        std::vector<std::uint8_t> shadow(width);
        // Each row is made here, where it stays in the cache, and then streamed into the result.
        std::vector<QRgb> rowBuffer(width);
        QRgb *target = rowBuffer.data();
        for (int y = begin; y < end; ++y) {
            const int sy = y - oy;
            if (sy < 0 || sy >= height) {
                std::fill(target, target + width, shadeRgb);
            } else {
                plane.produceUpTo(std::min(sy + kernel.radius, height - 1));
                columnBlur.blurRow(sy, shadow.data());
                std::fill(target, target + xFrom, shadeRgb);
                shadeRow(shadow.data() + (xFrom - ox), xTo - xFrom, shadeRgb, target + xFrom);
                std::fill(target + xTo, target + width, shadeRgb);
            }
            const int py = y - margin;
            if (py >= 0 && py < sourceHeight)
                alphaOf.overlayRow(py, picture.constRow(py), sourceWidth, target + margin);
            if (params.flattenOntoWhite)
                Compositing::flattenRowOntoWhite(target, width);
            Imaging::streamRow(reinterpret_cast<QRgb *>(bits + stride * y), target, width);
        }
    });
    if (params.flattenOntoWhite)
        image.reinterpretAsFormat(QImage::Format_RGB32);

    Picture result(image, picture.dpiX(), picture.dpiY());
    return result;
}

} // namespace SoftShadow
