/*
 * Encodes a Picture as PNG bytes, either as 8-bit RGB/RGBA or as an indexed picture from
 * ColorQuantizer. Both paths first fill one buffer with every scanline, each a filter-type byte
 * followed by the row bytes. PngWriter then writes the chunks in the order the calls are made:
 * signature, IHDR, PLTE and tRNS when indexed, pHYs, IDAT from one zlib stream, and IEND. A null
 * malloc, a failed compression or a std::bad_alloc from QByteArray growth all become the same
 * out-of-memory Error.
 */
#include "platform/codecs/PngEncoder.h"

#include "platform/imaging/ColorQuantizer.h"

#include <libdeflate.h>

#include <QtEndian>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace PngEncoder {

namespace {

// libdeflate's level 6 beats zlib's level 6 on screenshots in both size and time; higher levels
// cost more time than they save in bytes.
constexpr int compressionLevel = 6;
// The compressed stream is cut into IDAT chunks of at most this many bytes; for example, 600 KiB
// of output gives chunks of 256, 256 and 88 KiB.
constexpr std::size_t idatChunkSize = 256 * 1024;

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
using Buffer = std::unique_ptr<std::uint8_t[], FreeDeleter>;

// malloc(0) may return null, which would read as failure; asking for one byte keeps null meaning
// only that memory ran out.
Buffer allocate(std::size_t size)
{
    return Buffer(static_cast<std::uint8_t *>(std::malloc(size ? size : 1)));
}

class PngWriter {
public:
    PngWriter()
    {
        static const char signature[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
        m_out.append(signature, 8);
    }

    // The length field holds only the data size, but the CRC covers the type and data, read back
    // from m_out starting at typeAt.
    void chunk(const char *type, const std::uint8_t *data, std::size_t size)
    {
        std::uint8_t length[4];
        qToBigEndian<quint32>(quint32(size), length);
        m_out.append(reinterpret_cast<const char *>(length), 4);
        const qsizetype typeAt = m_out.size();
        m_out.append(type, 4);
        if (size)
            m_out.append(reinterpret_cast<const char *>(data), qsizetype(size));
        quint32 crc = libdeflate_crc32(0, m_out.constData() + typeAt, std::size_t(m_out.size() - typeAt));
        std::uint8_t crcBytes[4];
        qToBigEndian<quint32>(crc, crcBytes);
        m_out.append(reinterpret_cast<const char *>(crcBytes), 4);
    }

    void header(int width, int height, int bitDepth, int colourType)
    {
        // Bytes 10 to 12 stay zero: deflate compression, adaptive filtering and no interlacing.
        std::uint8_t ihdr[13] = {};
        qToBigEndian<quint32>(quint32(width), ihdr);
        qToBigEndian<quint32>(quint32(height), ihdr + 4);
        ihdr[8] = std::uint8_t(bitDepth);
        ihdr[9] = std::uint8_t(colourType);
        chunk("IHDR", ihdr, sizeof ihdr);
    }

    void resolution(int dpiX, int dpiY)
    {
        if (dpiX <= 0 || dpiY <= 0)
            return;
        std::uint8_t phys[9] = {};
        // Converts dots per inch to pixels per metre; 96 dpi gives 96 / 0.0254 = 3779.5, rounded
        // to 3780. A non-positive resolution writes no pHYs chunk.
        qToBigEndian<quint32>(quint32(std::lround(dpiX / 0.0254)), phys);
        qToBigEndian<quint32>(quint32(std::lround(dpiY / 0.0254)), phys + 4);
        phys[8] = 1; // pixels per metre
        chunk("pHYs", phys, sizeof phys);
    }

    // Compresses the filtered scanlines as one zlib stream and stores it in IDAT chunks.
    bool imageData(const std::uint8_t *filtered, std::size_t size)
    {
        std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor *)> compressor(
            libdeflate_alloc_compressor(compressionLevel), libdeflate_free_compressor);
        if (!compressor)
            return false;
        // The bound is the worst case, so compression into it returns 0 only when it fails, and
        // that failure is reported as out of memory.
        const std::size_t bound = libdeflate_zlib_compress_bound(compressor.get(), size);
        Buffer compressed = allocate(bound);
        if (!compressed)
            return false;
        const std::size_t length = libdeflate_zlib_compress(compressor.get(), filtered, size, compressed.get(), bound);
        if (length == 0)
            return false;
        // Each chunk adds 12 bytes (length, type, CRC); the extra 64 bytes cover the last partial
        // chunk and IEND.
        m_out.reserve(m_out.size() + qsizetype(length + length / idatChunkSize * 12 + 64));
        for (std::size_t at = 0; at < length; at += idatChunkSize)
            chunk("IDAT", compressed.get() + at, std::min(idatChunkSize, length - at));
        return true;
    }

    QByteArray finish()
    {
        chunk("IEND", nullptr, 0);
        // Moving the buffer out leaves the writer empty, so finish is called once, as the last
        // step.
        return std::move(m_out);
    }

private:
    QByteArray m_out;
};

// Picks whichever neighbour is closest to a + b - c, preferring a, then b, on ties; a=10, b=20,
// c=15 gives p=15, distances 5, 5, 0, so c.
inline std::uint8_t paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return std::uint8_t(a);
    return std::uint8_t(pb <= pc ? b : c);
}

// Applies PNG filter `type` (1 Sub, 2 Up, 3 Average, 4 Paeth) to one row and returns the sum of
// the residuals taken as signed bytes, the usual estimate of how well the row will compress.
long applyFilter(int type, const std::uint8_t *row, const std::uint8_t *above, std::uint8_t *out, int size,
                 int bpp)
{
    long cost = 0;
    for (int i = 0; i < size; ++i) {
        const int left = i >= bpp ? row[i - bpp] : 0;
        const int up = above[i];
        const int upLeft = i >= bpp ? above[i - bpp] : 0;
        std::uint8_t predicted = 0;
        switch (type) {
        case 1: predicted = std::uint8_t(left); break;
        case 2: predicted = std::uint8_t(up); break;
        // The sum is taken in int before halving, so 200 + 100 gives 150, not a wrapped value.
        case 3: predicted = std::uint8_t((left + up) >> 1); break;
        default: predicted = paeth(left, up, upLeft); break;
        }
        const std::uint8_t residual = std::uint8_t(row[i] - predicted);
        out[i] = residual;
        // Counts the residual as a signed byte, so 250 costs 6, the same as -6.
        cost += residual < 128 ? residual : 256 - residual;
    }
    return cost;
}

// Writes one filtered scanline. Screenshot rows (text, flat areas, few changes from pixel to
// pixel) compress best unfiltered, where deflate finds the repeated runs and glyphs; rows that
// change at most pixels look like photographs and get the predictor that leaves the smallest
// residuals.
void filterRow(const QRgb *pixels, int width, bool alpha, const std::uint8_t *above, std::uint8_t *row,
               std::uint8_t *out, std::uint8_t *scratch)
{
    const int bpp = alpha ? 4 : 3;
    // For opaque pictures the alpha byte is masked out, so stray alpha values do not count as
    // changes.
    const QRgb mask = alpha ? 0xffffffffu : 0x00ffffffu;
    int changes = 0;
    for (int x = 0; x < width; ++x) {
        const QRgb p = pixels[x];
        row[x * bpp] = std::uint8_t(qRed(p));
        row[x * bpp + 1] = std::uint8_t(qGreen(p));
        row[x * bpp + 2] = std::uint8_t(qBlue(p));
        if (alpha)
            row[x * bpp + 3] = std::uint8_t(qAlpha(p));
        // The row is always unpacked, even when it ends up unfiltered, because the caller uses it
        // as `above` for the next row.
        if (x > 0 && ((p ^ pixels[x - 1]) & mask))
            ++changes;
    }
    const int size = width * bpp;
    // At most one change per two pixels keeps filter 0; with a width of 100, 50 changes stay
    // unfiltered and 51 try the predictors.
    if (changes * 2 <= width) {
        out[0] = 0;
        std::memcpy(out + 1, row, std::size_t(size));
        return;
    }
    long bestCost = -1;
    for (int type = 1; type <= 4; ++type) {
        const long cost = applyFilter(type, row, above, scratch, size, bpp);
        // A strict less-than keeps the lower filter type on equal cost.
        if (bestCost < 0 || cost < bestCost) {
            bestCost = cost;
            out[0] = std::uint8_t(type);
            std::memcpy(out + 1, scratch, std::size_t(size));
        }
    }
}

Error outOfMemory()
{
    return Error{QStringLiteral("not enough memory to write the PNG picture")};
}

} // namespace

Result<QByteArray> encodeTrueColour(const Picture &picture)
{
    if (picture.isEmpty())
        return Error{QStringLiteral("cannot write an empty picture")};
    const bool alpha = picture.hasAlpha();
    const int width = picture.width();
    const int height = picture.height();
    const std::size_t rowSize = std::size_t(width) * (alpha ? 4 : 3);
    // The stride adds the filter-type byte to each row.
    const std::size_t stride = rowSize + 1;

    Buffer filtered = allocate(stride * std::size_t(height));
    Buffer rows = allocate(rowSize * 2);
    Buffer scratch = allocate(rowSize);
    if (!filtered || !rows || !scratch)
        return outOfMemory();
    // The two row halves swap roles each line; the zeroed first `above` is the all-zero prior row
    // that PNG assumes for the top line.
    std::uint8_t *above = rows.get();
    std::uint8_t *current = rows.get() + rowSize;
    std::memset(above, 0, rowSize);
    for (int y = 0; y < height; ++y) {
        filterRow(picture.constRow(y), width, alpha, above, current, filtered.get() + std::size_t(y) * stride,
                  scratch.get());
        std::swap(above, current);
    }

    try {
        PngWriter writer;
        // Colour type 6 is RGBA and 2 is RGB, both with 8 bits per sample.
        writer.header(width, height, 8, alpha ? 6 : 2);
        writer.resolution(picture.dpiX(), picture.dpiY());
        if (!writer.imageData(filtered.get(), stride * std::size_t(height)))
            return outOfMemory();
        return writer.finish();
    } catch (const std::bad_alloc &) {
        return outOfMemory();
    }
}

Result<QByteArray> encodePalette(const Picture &picture, int maxColours)
{
    if (picture.isEmpty())
        return Error{QStringLiteral("cannot write an empty picture")};
    ColorQuantizer::Options options;
    options.maxColours = maxColours;
    options.alpha = ColorQuantizer::AlphaMode::Full;
    ColorQuantizer::IndexedPicture indexed;
    try {
        // The quantizer's std::bad_alloc becomes the same out-of-memory Error.
        indexed = ColorQuantizer::quantize(picture, options);
    } catch (const std::bad_alloc &) {
        return outOfMemory();
    }

    const int entries = int(indexed.palette.size());
    // Uses the smallest PNG depth that can hold every index: 5 entries give 4 bits and 17 give 8.
    const int depth = entries <= 2 ? 1 : entries <= 4 ? 2 : entries <= 16 ? 4 : 8;
    const int width = indexed.width;
    const int height = indexed.height;
    // Rounds up to whole bytes: a width of 10 at 4 bits is 40 bits, or 5 bytes, and a width of 3
    // at 1 bit takes 1 byte.
    const std::size_t rowSize = (std::size_t(width) * std::size_t(depth) + 7) / 8;
    const std::size_t stride = rowSize + 1;
    Buffer filtered = allocate(stride * std::size_t(height));
    if (!filtered)
        return outOfMemory();
    const int perByte = 8 / depth;
    for (int y = 0; y < height; ++y) {
        std::uint8_t *out = filtered.get() + std::size_t(y) * stride;
        const std::uint8_t *source = indexed.row(y);
        out[0] = 0; // palette indices do not predict; unfiltered rows compress best
        if (depth == 8) {
            std::memcpy(out + 1, source, rowSize);
            continue;
        }
        // Indices are OR-ed in, so the row must start at zero, and this also zeroes the padding
        // bits at the end.
        std::memset(out + 1, 0, rowSize);
        for (int x = 0; x < width; ++x) {
            // Packs the most significant bits first: with a depth of 2 and x=5, perByte is 4, the
            // shift is 8 - 2*2 = 4, and the index goes into the second byte.
            const int shift = 8 - depth * (x % perByte + 1);
            out[1 + x / perByte] |= std::uint8_t(source[x] << shift);
        }
    }

    // Sized for 256 entries, the largest palette PNG allows.
    std::uint8_t plte[256 * 3];
    std::uint8_t trns[256];
    int transparent = 0;
    for (int i = 0; i < entries; ++i) {
        const QRgb c = indexed.palette[i];
        plte[i * 3] = std::uint8_t(qRed(c));
        plte[i * 3 + 1] = std::uint8_t(qGreen(c));
        plte[i * 3 + 2] = std::uint8_t(qBlue(c));
        trns[i] = std::uint8_t(qAlpha(c));
        if (qAlpha(c) < 255)
            transparent = i + 1; // entries with transparency come first
    }

    try {
        PngWriter writer;
        writer.header(width, height, depth, 3);
        // PLTE must come before tRNS and IDAT, which this order of calls keeps.
        writer.chunk("PLTE", plte, std::size_t(entries) * 3);
        if (transparent > 0)
            writer.chunk("tRNS", trns, std::size_t(transparent));
        writer.resolution(picture.dpiX(), picture.dpiY());
        if (!writer.imageData(filtered.get(), stride * std::size_t(height)))
            return outOfMemory();
        return writer.finish();
    } catch (const std::bad_alloc &) {
        return outOfMemory();
    }
}

} // namespace PngEncoder
