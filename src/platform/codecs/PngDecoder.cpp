#include "platform/codecs/PngDecoder.h"

#include "platform/codecs/PngFormat.h"
#include "platform/codecs/PngUnfilter.h"
#include "platform/codecs/Samples.h"
#include "platform/picture/PictureMemory.h"

#include <libdeflate.h>

#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace PngDecoder {

namespace {

constexpr std::uint32_t uint31Max = 0x7fffffff;
// libpng refuses any chunk but IDAT longer than this (its PNG_USER_CHUNK_MALLOC_MAX).
constexpr std::uint32_t chunkLengthLimit = 8000000;

constexpr std::uint32_t chunkType(const char (&name)[5])
{
    return std::uint32_t(std::uint8_t(name[0])) << 24 | std::uint32_t(std::uint8_t(name[1])) << 16 |
           std::uint32_t(std::uint8_t(name[2])) << 8 | std::uint32_t(std::uint8_t(name[3]));
}

constexpr std::uint32_t IHDR = chunkType("IHDR");
constexpr std::uint32_t PLTE = chunkType("PLTE");
constexpr std::uint32_t IDAT = chunkType("IDAT");
constexpr std::uint32_t tRNS = chunkType("tRNS");
constexpr std::uint32_t pHYs = chunkType("pHYs");

enum ColourType { Grey = 0, Rgb = 2, Palette = 3, GreyAlpha = 4, Rgba = 6 };

struct Chunk {
    std::uint32_t type = 0;
    const std::uint8_t *data = nullptr;
    std::uint32_t length = 0;
};

bool isLetter(std::uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isCritical(std::uint32_t type)
{
    return (type & 0x20000000u) == 0;
}

// Walks the chunks of a file held in memory. A chunk is handed out only when it is whole: its
// length in range, its type made of letters, its CRC right.
class ChunkReader {
public:
    ChunkReader(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size), m_pos(8) {}

    // The type of the next chunk without taking it, or 0 when the file ends first.
    std::uint32_t peekType() const
    {
        return m_size - m_pos >= 8 ? qFromBigEndian<quint32>(m_data + m_pos + 4) : 0;
    }

    bool next(Chunk *chunk)
    {
        if (m_size - m_pos < 12)
            return false;
        const std::uint8_t *p = m_data + m_pos;
        const std::uint32_t length = qFromBigEndian<quint32>(p);
        if (length > uint31Max || length > m_size - m_pos - 12)
            return false;
        for (int i = 4; i < 8; ++i) {
            if (!isLetter(p[i]))
                return false;
        }
        const std::uint32_t crc = qFromBigEndian<quint32>(p + 8 + length);
        if (libdeflate_crc32(0, p + 4, length + 4) != crc)
            return false;
        chunk->type = qFromBigEndian<quint32>(p + 4);
        chunk->data = p + 8;
        chunk->length = length;
        m_pos += std::size_t(length) + 12;
        return true;
    }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_pos;
};

struct Header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int depth = 0;
    int colourType = 0;
    int channels = 0;
};

bool depthAllowed(int colourType, int depth)
{
    switch (colourType) {
    case Grey: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case Palette: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case Rgb:
    case GreyAlpha:
    case Rgba: return depth == 8 || depth == 16;
    default: return false;
    }
}

int channelCount(int colourType)
{
    switch (colourType) {
    case Rgb: return 3;
    case GreyAlpha: return 2;
    case Rgba: return 4;
    default: return 1;
    }
}

// A header libpng accepts without complaint, not interlaced, of an allowed size.
bool readHeader(const Chunk &chunk, Header *header)
{
    if (chunk.type != IHDR || chunk.length != 13)
        return false;
    const std::uint8_t *p = chunk.data;
    header->width = qFromBigEndian<quint32>(p);
    header->height = qFromBigEndian<quint32>(p + 4);
    header->depth = p[8];
    header->colourType = p[9];
    const bool plain = p[10] == 0 && p[11] == 0 && p[12] == 0;
    if (!plain || header->width > uint31Max || header->height > uint31Max ||
        !depthAllowed(header->colourType, header->depth) ||
        !Picture::sizeAllowed(header->width, header->height))
        return false;
    header->channels = channelCount(header->colourType);
    return true;
}

// libpng's largest IDAT chunk for a header: the raw image size with deflate's overhead, at least
// the limit for other chunks (png_check_chunk_length).
std::uint64_t idatLengthLimit(const Header &header)
{
    const std::uint64_t rowFactor =
        std::uint64_t(header.width) * std::uint64_t(header.channels) * (header.depth > 8 ? 2 : 1) + 1;
    std::uint64_t limit = uint31Max;
    if (header.height <= 0xffffffffu / rowFactor)
        limit = header.height * rowFactor;
    const std::uint64_t factor = rowFactor > 32566 ? 32566 : rowFactor;
    limit += 6 + 5 * (limit / factor + 1);
    limit = limit < uint31Max ? limit : uint31Max;
    return limit > chunkLengthLimit ? limit : chunkLengthLimit;
}

// What the chunks before the image data say about the pixels and their resolution.
struct Ancillary {
    QRgb palette[256];
    int paletteSize = 0;
    bool hasTransparency = false;
    std::uint16_t transparent[3] = {}; // grey, or red, green, blue
    bool hasPhys = false;
    bool physInMetres = false;
    std::uint32_t physX = 0;
    std::uint32_t physY = 0;
};

// Takes in one chunk between the header and the image data. False when libpng would reject the
// file or read it in a way other than the plain one (out-of-order or repeated chunks, samples out
// of range).
bool readAncillary(const Chunk &chunk, const Header &header, Ancillary *ancillary, bool *havePalette)
{
    const std::uint8_t *p = chunk.data;
    const std::uint32_t length = chunk.length;
    if (chunk.type == PLTE) {
        if (*havePalette || ancillary->hasTransparency || !(header.colourType & 2) || length == 0 ||
            length % 3 != 0)
            return false;
        const std::uint32_t count = length / 3;
        const std::uint32_t most = header.colourType == Palette ? 1u << header.depth : 256u;
        if (count > most)
            return false;
        *havePalette = true;
        // True-colour pictures may carry a suggested palette, which changes nothing.
        if (header.colourType == Palette) {
            for (std::uint32_t i = 0; i < count; ++i)
                ancillary->palette[i] = qRgb(p[3 * i], p[3 * i + 1], p[3 * i + 2]);
            ancillary->paletteSize = int(count);
        }
        return true;
    }
    if (chunk.type == tRNS) {
        if (ancillary->hasTransparency)
            return false;
        const unsigned maxSample = (1u << header.depth) - 1;
        switch (header.colourType) {
        case Palette:
            if (!*havePalette || length == 0 || length > std::uint32_t(ancillary->paletteSize))
                return false;
            for (std::uint32_t i = 0; i < length; ++i)
                ancillary->palette[i] = (ancillary->palette[i] & 0x00ffffffu) | std::uint32_t(p[i]) << 24;
            break;
        case Grey:
            if (length != 2 || qFromBigEndian<quint16>(p) > maxSample)
                return false;
            ancillary->transparent[0] = qFromBigEndian<quint16>(p);
            break;
        case Rgb:
            if (length != 6)
                return false;
            for (int i = 0; i < 3; ++i) {
                ancillary->transparent[i] = qFromBigEndian<quint16>(p + 2 * i);
                if (ancillary->transparent[i] > maxSample)
                    return false;
            }
            break;
        default: return false;
        }
        ancillary->hasTransparency = true;
        return true;
    }
    if (chunk.type == pHYs) {
        if (ancillary->hasPhys || length != 9)
            return false;
        ancillary->physX = qFromBigEndian<quint32>(p);
        ancillary->physY = qFromBigEndian<quint32>(p + 4);
        ancillary->physInMetres = p[8] == 1;
        ancillary->hasPhys = true;
        return true;
    }
    // Other critical chunks (a second header, an end before any image data, unknown ones) stop
    // libpng; other ancillary chunks change nothing we read.
    return !isCritical(chunk.type) && length <= chunkLengthLimit;
}

// Turns one reconstructed row into 32-bit pixels (QImage's ARGB32 / RGB32 as QRgb values).
class RowConverter {
public:
    RowConverter(const Header &header, const Ancillary &ancillary) : m_header(header), m_ancillary(ancillary)
    {
        const bool indexed = header.colourType == Palette || (header.colourType == Grey && header.depth <= 8);
        if (!indexed)
            return;
        m_indexed = true;
        if (header.colourType == Palette) {
            // Indices past the palette read as black, as libpng keeps a zeroed palette of 256.
            for (QRgb &entry : m_lookup)
                entry = qRgb(0, 0, 0);
            std::memcpy(m_lookup, ancillary.palette, sizeof(QRgb) * std::size_t(ancillary.paletteSize));
            return;
        }
        const unsigned levels = (1u << header.depth) - 1;
        for (unsigned v = 0; v <= levels; ++v) {
            const int grey = int(v * (255 / levels));
            const bool clear = ancillary.hasTransparency && v == ancillary.transparent[0];
            m_lookup[v] = qRgba(grey, grey, grey, clear ? 0 : 255);
        }
    }

    void convert(const std::uint8_t *in, QRgb *out) const
    {
        const std::uint32_t width = m_header.width;
        if (m_indexed) {
            convertIndexed(in, out, width);
            return;
        }
        const bool clearKey = m_ancillary.hasTransparency;
        const std::uint16_t *key = m_ancillary.transparent;
        if (m_header.depth == 8) {
            switch (m_header.colourType) {
            case Rgb:
                if (clearKey) {
                    for (std::uint32_t x = 0; x < width; ++x, in += 3) {
                        const bool clear = in[0] == key[0] && in[1] == key[1] && in[2] == key[2];
                        out[x] = qRgba(in[0], in[1], in[2], clear ? 0 : 255);
                    }
                } else {
                    for (std::uint32_t x = 0; x < width; ++x, in += 3)
                        out[x] = qRgb(in[0], in[1], in[2]);
                }
                return;
            case GreyAlpha:
                for (std::uint32_t x = 0; x < width; ++x, in += 2)
                    out[x] = qRgba(in[0], in[0], in[0], in[1]);
                return;
            case Rgba:
                for (std::uint32_t x = 0; x < width; ++x, in += 4)
                    out[x] = qRgba(in[0], in[1], in[2], in[3]);
                return;
            }
            return;
        }
        // 16 bits a sample: the key colour is compared at full depth, then every sample scaled.
        const auto sample = [](const std::uint8_t *at) { return unsigned(at[0]) << 8 | at[1]; };
        switch (m_header.colourType) {
        case Grey:
            for (std::uint32_t x = 0; x < width; ++x, in += 2) {
                const unsigned v = sample(in);
                const int grey = Samples::from16(v);
                out[x] = qRgba(grey, grey, grey, clearKey && v == key[0] ? 0 : 255);
            }
            return;
        case Rgb:
            for (std::uint32_t x = 0; x < width; ++x, in += 6) {
                const unsigned r = sample(in), g = sample(in + 2), b = sample(in + 4);
                const bool clear = clearKey && r == key[0] && g == key[1] && b == key[2];
                out[x] = qRgba(Samples::from16(r), Samples::from16(g), Samples::from16(b), clear ? 0 : 255);
            }
            return;
        case GreyAlpha:
            for (std::uint32_t x = 0; x < width; ++x, in += 4) {
                const int grey = Samples::from16(sample(in));
                out[x] = qRgba(grey, grey, grey, Samples::from16(sample(in + 2)));
            }
            return;
        case Rgba:
            for (std::uint32_t x = 0; x < width; ++x, in += 8) {
                out[x] = qRgba(Samples::from16(sample(in)), Samples::from16(sample(in + 2)),
                               Samples::from16(sample(in + 4)), Samples::from16(sample(in + 6)));
            }
            return;
        }
    }

private:
    void convertIndexed(const std::uint8_t *in, QRgb *out, std::uint32_t width) const
    {
        const int depth = m_header.depth;
        if (depth == 8) {
            for (std::uint32_t x = 0; x < width; ++x)
                out[x] = m_lookup[in[x]];
            return;
        }
        const unsigned mask = (1u << depth) - 1;
        const int perByte = 8 / depth;
        for (std::uint32_t x = 0; x < width; ++x) {
            const int shift = 8 - depth * (1 + int(x % unsigned(perByte)));
            out[x] = m_lookup[(in[x / unsigned(perByte)] >> shift) & mask];
        }
    }

    const Header &m_header;
    const Ancillary &m_ancillary;
    bool m_indexed = false;
    QRgb m_lookup[256] = {};
};

// A new picture buffer from the picture memory pool, of at least `bytes` (more than the pixels need
// when the filtered rows are longer than the picture's): then the pixels are the top of a taller
// image, which lives as long as any copy of them does.
QImage newImage(int width, int height, QImage::Format format, std::size_t bytes)
{
    const std::size_t stride = std::size_t(width) * 4;
    const std::size_t rows = (bytes + stride - 1) / stride;
    if (rows <= std::size_t(height))
        return PictureMemory::allocate(width, height, format);
    if (rows > std::size_t(INT_MAX))
        return {};
    auto *taller = new QImage(PictureMemory::allocate(width, int(rows), format));
    if (taller->isNull()) {
        delete taller;
        return {};
    }
    return QImage(taller->bits(), width, height, qsizetype(stride), format,
                  [](void *image) { delete static_cast<QImage *>(image); }, taller);
}

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};

} // namespace

std::optional<LoadedPicture> decode(QByteArrayView bytes)
{
    const auto *data = reinterpret_cast<const std::uint8_t *>(bytes.data());
    ChunkReader chunks(data, std::size_t(bytes.size()));
    Chunk chunk;
    Header header;
    if (!chunks.next(&chunk) || !readHeader(chunk, &header))
        return std::nullopt;

    Ancillary ancillary;
    bool havePalette = false;
    for (;;) {
        if (!chunks.next(&chunk))
            return std::nullopt;
        if (chunk.type == IDAT)
            break;
        if (!readAncillary(chunk, header, &ancillary, &havePalette))
            return std::nullopt;
    }
    if (header.colourType == Palette && !havePalette)
        return std::nullopt;

    // The image data: one IDAT chunk or a run of them.
    const std::uint64_t idatLimit = idatLengthLimit(header);
    std::vector<Chunk> run{chunk};
    while (chunks.peekType() == IDAT) {
        if (!chunks.next(&chunk))
            return std::nullopt;
        run.push_back(chunk);
    }
    std::size_t compressedSize = 0;
    for (const Chunk &part : run) {
        if (part.length > idatLimit)
            return std::nullopt;
        compressedSize += part.length;
    }
    const auto firstPart = std::find_if(run.begin(), run.end(), [](const Chunk &part) { return part.length > 0; });
    if (compressedSize < 2 || firstPart == run.end())
        return std::nullopt;
    // zlib holds a stream to the window its header declares; libdeflate does not, so a smaller
    // window is taken only when the whole image fits in it.
    const int windowBits = (firstPart->data[0] >> 4) + 8;

    // Each row is a filter byte and the packed samples; sizeAllowed() bounds the product well
    // below overflow, but the arithmetic is checked all the same.
    const int bitsPerPixel = header.channels * header.depth;
    const std::uint64_t rowBytes = (std::uint64_t(header.width) * std::uint64_t(bitsPerPixel) + 7) / 8;
    std::uint64_t filteredSize = 0;
    if (__builtin_mul_overflow(rowBytes + 1, std::uint64_t(header.height), &filteredSize) ||
        filteredSize > std::uint64_t(PTRDIFF_MAX))
        return std::nullopt;
    if (windowBits < 15 && filteredSize > (std::uint64_t(1) << windowBits))
        return std::nullopt;

    const int width = int(header.width);
    const int height = int(header.height);
    const bool alpha = (header.colourType & 4) || ancillary.hasTransparency;
    const QImage::Format format = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    const std::size_t stride = std::size_t(width) * 4;
    const std::size_t imageBytes = stride * std::size_t(height);

    // The rows are inflated straight into the picture's memory: at its end when the filtered rows
    // are no longer than the picture's rows (there the compressed data, joined, may take the
    // start), else from its start. Converting row by row from the top never overwrites a row not
    // yet read. Only 16-bit colour takes memory of its own: fresh memory is expensive to touch
    // (a page fault every 4 KB), which is why none is taken that need not be.
    QImage image;
    std::uint8_t *filtered = nullptr;
    std::uint8_t *joinAt = nullptr;
    std::unique_ptr<std::uint8_t[], FreeDeleter> separate;
    if (filteredSize <= imageBytes) {
        image = newImage(width, height, format, imageBytes);
        if (image.isNull())
            return std::nullopt;
        filtered = image.bits() + (imageBytes - filteredSize);
        if (compressedSize <= imageBytes - filteredSize)
            joinAt = image.bits();
    } else if (filteredSize - imageBytes <= std::size_t(height)) {
        image = newImage(width, height, format, filteredSize);
        if (image.isNull())
            return std::nullopt;
        filtered = image.bits();
    } else {
        image = newImage(width, height, format, imageBytes);
        separate.reset(static_cast<std::uint8_t *>(std::malloc(filteredSize)));
        if (image.isNull() || !separate)
            return std::nullopt;
        filtered = separate.get();
    }

    const std::uint8_t *compressed = firstPart->data;
    std::vector<std::uint8_t> joined;
    if (compressedSize != firstPart->length) {
        if (!joinAt) {
            joined.resize(compressedSize);
            joinAt = joined.data();
        }
        std::uint8_t *at = joinAt;
        for (const Chunk &part : run) {
            if (part.length > 0)
                std::memcpy(at, part.data, part.length);
            at += part.length;
        }
        compressed = joinAt;
    }

    std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor *)> inflater(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    if (!inflater)
        return std::nullopt;
    std::size_t consumed = 0;
    if (libdeflate_zlib_decompress_ex(inflater.get(), compressed, compressedSize, filtered, filteredSize, &consumed,
                                      nullptr) != LIBDEFLATE_SUCCESS ||
        consumed != compressedSize)
        return std::nullopt;
    joined = {};

    const int bytesPerPixel = bitsPerPixel >= 8 ? bitsPerPixel / 8 : 1;
    std::vector<std::uint8_t> rows(2 * rowBytes);
    std::uint8_t *above = rows.data();
    std::uint8_t *current = rows.data() + rowBytes;
    const RowConverter converter(header, ancillary);
    uchar *pixels = image.bits();
    for (int y = 0; y < height; ++y) {
        const std::uint8_t *row = filtered + std::size_t(y) * (rowBytes + 1);
        if (!PngUnfilter::row(row[0], row + 1, above, current, rowBytes, bytesPerPixel))
            return std::nullopt;
        converter.convert(current, reinterpret_cast<QRgb *>(pixels + std::size_t(y) * stride));
        std::swap(above, current);
    }

    std::optional<std::pair<std::uint32_t, std::uint32_t>> phys;
    if (ancillary.hasPhys && ancillary.physInMetres)
        phys = std::pair(ancillary.physX, ancillary.physY);
    return PngFormat::loadedPicture(image, phys, header.depth, header.channels);
}

} // namespace PngDecoder
