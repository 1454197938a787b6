/*
 * Parses and decodes device-independent bitmaps held in memory, counted from the start of their
 * header. readHeader reads the core 12-byte header or a longer one and rejects unsupported depths
 * and compressions. It then sets standard masks for plain pixels and works out where the palette
 * starts and how many entries it declares. decode runs readHeader, reads the palette up to the
 * pixel start and checks that uncompressed pixels are all present before allocating. It then fills
 * the image either through decodeRle, which expands runs into an index buffer, or row by row
 * through Channel for masked pixels. For icons it finally applies the AND mask that follows the
 * colour pixels, unless a 32-bit image already carries alpha values.
 */
#include "platform/codecs/BmpDib.h"

#include "platform/codecs/CodecIo.h"
#include "platform/picture/Picture.h"

#include <array>
#include <bit>
#include <limits>
#include <vector>

namespace BmpDib {

namespace {

using CodecIo::Reader;

Error error(const char *text)
{
    return Error{QString::fromLatin1(text)};
}

// Header sizes from 16 to 64 bytes other than 40, 52 and 56 are treated as OS/2 2.x. Their mask
// fields are not read, and their compression codes 3 and 4 are refused in readHeader.
bool isOs2v2Size(std::uint32_t size)
{
    return size >= 16 && size <= 64 && size != 40 && size != 52 && size != 56;
}

// One colour channel of a packed pixel, located by its mask.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;
    int bits = 0; // width of a contiguous mask, else 0

    // Finds the field's shift and full-scale value. Mask 0x7c00 gives shift 10, max 31 and, being
    // contiguous, bits 5. A gappy mask such as 0x5 gives max 5 but bits 0, so its values are
    // scaled rather than bit-replicated.
    explicit Channel(std::uint32_t m) : mask(m)
    {
        if (mask) {
            shift = std::countr_zero(mask);
            max = mask >> shift;
            if ((max & (max + 1)) == 0)
                bits = std::popcount(max);
        }
    }
    // A channel with no mask yields `absent`, which decode sets to 0 for colour channels and 255
    // for alpha.
    int value(std::uint32_t pixel, int absent) const
    {
        if (!max)
            return absent;
        const std::uint32_t v = (pixel & mask) >> shift;
        return bits ? CodecIo::replicateTo8(v, bits) : CodecIo::scaleTo8(v, max);
    }
};

using Palette = std::array<QRgb, 256>;

// Decodes RLE8 or RLE4 runs into one palette index per pixel, rows in stored order.
Status decodeRle(Reader &in, const Header &h, std::vector<std::uint8_t> &indices)
{
    const bool four = h.compression == Rle4;
    const std::int64_t width = h.width;
    const std::int64_t height = h.height;
    std::int64_t x = 0;
    std::int64_t y = 0;
    // Pixels outside the picture are dropped, but x still advances so later runs on the row keep
    // their place; pixels never written keep index 0.
    auto put = [&](int index) {
        if (x < width && y < height)
            indices[std::size_t(y * width + x)] = std::uint8_t(index);
        ++x;
    };
    // Decoding ends at end-of-bitmap, when the rows run out (a delta past the last row does this
    // too), or with an error on truncation.
    while (y < height) {
        if (in.remaining() < 2)
            return error("RLE pixel data is truncated");
        const int count = in.u8();
        const int code = in.u8();
        if (count > 0) {
            for (int i = 0; i < count; ++i)
                put(four ? ((i & 1) ? (code & 15) : (code >> 4)) : code);
        } else if (code == 0) {
            x = 0;
            ++y;
        } else if (code == 1) {
            break;
        } else if (code == 2) {
            const int dx = in.u8();
            const int dy = in.u8();
            if (!in.ok())
                return error("RLE pixel data is truncated");
            x += dx;
            y += dy;
        } else {
            // Absolute runs hold `code` pixels, packed two per byte in RLE4, and are padded to an
            // even byte count: an RLE4 run of 5 pixels takes 3 bytes plus 1 of padding.
            const int bytes = four ? (code + 1) / 2 : code;
            const std::uint8_t *run = in.take(bytes);
            if (!run || !in.skip(bytes & 1))
                return error("RLE pixel data is truncated");
            for (int i = 0; i < code; ++i)
                put(four ? ((i & 1) ? (run[i / 2] & 15) : (run[i / 2] >> 4)) : run[i]);
        }
    }
    return {};
}

} // namespace

Result<Header> readHeader(QByteArrayView dib, Purpose purpose)
{
    Reader in(dib);
    Header h;
    h.headerSize = in.u32le();
    if (!in.ok() || h.headerSize < 12)
        return error("bitmap header is too short");
    // Every header field read below must lie inside the given bytes.
    if (h.headerSize > std::uint32_t(dib.size()))
        return error("bitmap header is truncated");
    // A 12-byte header has 16-bit sizes, no compression, resolution or colour-count fields, and
    // 3-byte palette entries.
    if (h.headerSize == 12) {
        h.os2 = true;
        h.width = in.u16le();
        h.height = in.u16le();
        in.u16le(); // planes
        h.bitCount = in.u16le();
        h.paletteEntrySize = 3;
    } else {
        if (h.headerSize < 16)
            return error("bitmap header has an unknown size");
        h.os2 = isOs2v2Size(h.headerSize);
        h.width = in.i32le();
        const std::int32_t height = in.i32le();
        in.u16le(); // planes
        h.bitCount = in.u16le();
        // A field is read at its offset from the header start only if it fits inside the header,
        // capped at 124 bytes; otherwise it reads as 0. So a 40-byte header leaves every mask 0, a
        // 52-byte one gives three masks and a 56-byte one all four.
        const std::uint32_t size = std::min<std::uint32_t>(h.headerSize, 124);
        auto field = [&](std::uint32_t offset) -> std::uint32_t {
            if (offset + 4 > size)
                return 0;
            in.seek(offset);
            return in.u32le();
        };
        h.compression = field(16);
        h.xPixelsPerMetre = std::int32_t(field(24));
        h.yPixelsPerMetre = std::int32_t(field(28));
        h.colorsUsed = field(32);
        if (!h.os2) {
            for (int i = 0; i < 4; ++i)
                h.masks[i] = field(40 + 4 * i);
        }
        if (height == std::numeric_limits<std::int32_t>::min())
            return error("bitmap height is out of range");
        // A negative height marks top-down rows; the stored height is positive after this.
        h.topDown = height < 0;
        h.height = height < 0 ? -std::int64_t(height) : height;
    }
    if (!in.ok())
        return error("bitmap header is truncated");

    // For icons the stored height covers both the colour rows and the AND mask, so 32 × 64 in the
    // header is a 32 × 32 picture.
    if (purpose == Purpose::Icon)
        h.height /= 2;
    if (h.width <= 0 || h.height <= 0)
        return error("bitmap has no pixels");

    switch (h.bitCount) {
    case 1: case 2: case 4: case 8: case 16: case 24: case 32:
        break;
    default:
        return Error{QStringLiteral("bitmaps of %1 bits per pixel are not supported").arg(h.bitCount)};
    }

    if (h.os2 && h.headerSize != 12 && (h.compression == 3 || h.compression == 4))
        return error("OS/2 Huffman and RLE24 bitmaps are not supported");
    switch (h.compression) {
    case Rgb:
        break;
    case Rle8:
        if (h.bitCount != 8)
            return error("RLE8 bitmap is not 8 bits per pixel");
        break;
    case Rle4:
        if (h.bitCount != 4)
            return error("RLE4 bitmap is not 4 bits per pixel");
        break;
    case BitFields:
    case AlphaBitFields:
        if (h.bitCount != 16 && h.bitCount != 32)
            return error("bit-field bitmap is not 16 or 32 bits per pixel");
        break;
    case Jpeg:
    case Png:
        return error("bitmaps with embedded JPEG or PNG data are not supported");
    default:
        return Error{QStringLiteral("unknown bitmap compression %1").arg(h.compression)};
    }

    h.paletteStart = h.headerSize;
    const bool hasFields = h.compression == BitFields || h.compression == AlphaBitFields;
    // Headers shorter than 52 bytes have no room for the masks, so three or four masks are read
    // right after the header and the palette start is moved past them.
    if (hasFields && h.headerSize < 52) {
        // The masks follow a short header.
        const int count = h.compression == AlphaBitFields ? 4 : 3;
        Reader masks(dib);
        masks.seek(h.headerSize);
        for (int i = 0; i < count; ++i)
            h.masks[i] = masks.u32le();
        if (!masks.ok())
            return error("bitmap colour masks are truncated");
        h.paletteStart += 4 * count;
    }
    if (h.compression == Rgb) {
        // Plain pixels use the standard layouts whatever the header's mask fields hold; only
        // the alpha mask of a version 3 header or later is honoured.
        const std::uint32_t alpha = h.headerSize >= 56 ? h.masks[3] : 0;
        if (h.bitCount == 16) {
            h.masks[0] = 0x7c00;
            h.masks[1] = 0x03e0;
            h.masks[2] = 0x001f;
            h.masks[3] = 0;
        } else if (h.bitCount == 32) {
            h.masks[0] = 0xff0000;
            h.masks[1] = 0xff00;
            h.masks[2] = 0xff;
            // So a plain 32-bit bitmap with a 40-byte header is given 0xff000000 as alpha mask,
            // while a header of 56 bytes or more keeps the alpha mask it declares, even 0.
            h.masks[3] = h.headerSize >= 56 ? alpha : 0xff000000u;
        }
    }
    if (purpose == Purpose::Metafile)
        h.masks[3] = 0;

    // Palette bitmaps use colorsUsed only when it lies between 1 and 2^bits - 1. An 8-bit header
    // with colorsUsed 16 gets 16 entries; one with 0 or 300 gets 256.
    if (h.bitCount <= 8) {
        const std::int64_t full = std::int64_t(1) << h.bitCount;
        h.paletteEntries = (h.colorsUsed > 0 && h.colorsUsed < full) ? h.colorsUsed : full;
    } else {
        // A palette may follow even when the pixels do not use it; it must be skipped.
        h.paletteEntries = std::min<std::int64_t>(h.colorsUsed, 1 << 16);
    }
    return h;
}

Result<Dib> decode(QByteArrayView dib, std::int64_t pixelOffset, Purpose purpose)
{
    Result<Header> parsed = readHeader(dib, purpose);
    if (!parsed.ok())
        return parsed.error();
    const Header &h = *parsed;
    if (!Picture::sizeAllowed(h.width, h.height))
        return Error{QStringLiteral("bitmap of %1 × %2 pixels is too large").arg(h.width).arg(h.height)};

    // Palette: as many entries as the header declares and the bytes before the pixels hold.
    Palette palette;
    palette.fill(qRgb(0, 0, 0));
    // Where the palette would end if every declared entry were present, counted from the header
    // start.
    const std::int64_t declaredEnd = h.paletteStart + h.paletteEntries * h.paletteEntrySize;
    std::int64_t pixelStart = pixelOffset;
    // With no usable pixel offset, or one pointing inside the header and masks, pixels start at
    // the declared palette end, clamped to the data size. A 40-byte header with 256 four-byte
    // entries gives 1064.
    if (pixelStart < 0 || pixelStart < h.paletteStart)
        pixelStart = std::min<std::int64_t>(declaredEnd, dib.size());
    if (pixelStart > dib.size())
        return error("bitmap pixel offset lies beyond the end of the file");
    if (h.bitCount <= 8) {
        // Only whole entries before the pixel start are read, at most 256; missing entries stay
        // black.
        const std::int64_t available = (pixelStart - h.paletteStart) / h.paletteEntrySize;
        const std::int64_t count = std::min<std::int64_t>(std::min<std::int64_t>(h.paletteEntries, available), 256);
        const auto *p = reinterpret_cast<const std::uint8_t *>(dib.data()) + h.paletteStart;
        for (std::int64_t i = 0; i < count; ++i, p += h.paletteEntrySize)
            palette[std::size_t(i)] = qRgb(p[2], p[1], p[0]);
    }

    const Channel red(h.masks[0]);
    const Channel green(h.masks[1]);
    const Channel blue(h.masks[2]);
    const Channel alpha(h.masks[3]);
    // Alpha only counts for 16- and 32-bit pixels with a non-zero alpha mask; palette and RLE
    // bitmaps never carry it.
    const bool withAlpha = h.bitCount >= 16 && alpha.mask != 0;

    // Uncompressed pixels must all be there before anything is allocated.
    const std::int64_t stride = ((h.width * h.bitCount + 31) / 32) * 4;
    const bool rle = h.compression == Rle8 || h.compression == Rle4;
    if (!rle) {
        // The last row need not be padded out, so only its pixel bytes are required: 2 rows of 3
        // pixels at 24 bits need 12 + 9 = 21 bytes.
        const std::int64_t rowBytes = (h.width * h.bitCount + 7) / 8;
        if (dib.size() - pixelStart < stride * (h.height - 1) + rowBytes)
            return error("bitmap pixel data is truncated");
    }

    Dib result;
    result.header = h;
    // Icons always get an alpha channel, because the AND mask applied at the end can make pixels
    // transparent.
    result.image = QImage(int(h.width), int(h.height), withAlpha || purpose == Purpose::Icon
                                                           ? QImage::Format_ARGB32
                                                           : QImage::Format_RGB32);
    if (result.image.isNull())
        return error("not enough memory for the bitmap");
    const int width = int(h.width);
    const int height = int(h.height);
    auto destRow = [&](std::int64_t stored) {
        // Bottom-up bitmaps store the lowest row first, so stored row 0 lands on the image's last
        // line.
        const int y = h.topDown ? int(stored) : height - 1 - int(stored);
        return reinterpret_cast<QRgb *>(result.image.scanLine(y));
    };

    Reader in(dib);
    in.seek(pixelStart);
    std::int64_t colourBytes = 0;

    if (rle) {
        // RLE data is expanded into palette indices in stored order first, then looked up row by
        // row.
        std::vector<std::uint8_t> indices(std::size_t(h.width * h.height), 0);
        if (Status status = decodeRle(in, h, indices); !status.ok())
            return status.error();
        for (int row = 0; row < height; ++row) {
            QRgb *out = destRow(row);
            const std::uint8_t *src = indices.data() + std::size_t(row) * std::size_t(width);
            for (int x = 0; x < width; ++x)
                out[x] = palette[src[x]];
        }
        // The bytes the RLE stream actually used, so that an icon's AND mask is looked for right
        // after them.
        colourBytes = in.position() - pixelStart;
    } else {
        const auto *base = reinterpret_cast<const std::uint8_t *>(dib.data()) + pixelStart;
        // With the standard 8-8-8 masks and an alpha mask of 0 or 0xff000000, a little-endian
        // pixel already has the QRgb layout and is copied as it is.
        const bool standard32 = h.bitCount == 32 && h.masks[0] == 0xff0000 && h.masks[1] == 0xff00
                                && h.masks[2] == 0xff && (h.masks[3] == 0 || h.masks[3] == 0xff000000u);
        for (int row = 0; row < height; ++row) {
            const std::uint8_t *src = base + row * stride;
            QRgb *out = destRow(row);
            switch (h.bitCount) {
            case 1: case 2: case 4: {
                const int bits = h.bitCount;
                const int perByte = 8 / bits;
                const int maskBits = (1 << bits) - 1;
                for (int x = 0; x < width; ++x) {
                    // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 uses shift 4
                    // and x = 1 shift 0.
                    const int shift = 8 - bits * (x % perByte + 1);
                    out[x] = palette[(src[x / perByte] >> shift) & maskBits];
                }
                break;
            }
            case 8:
                for (int x = 0; x < width; ++x)
                    out[x] = palette[src[x]];
                break;
            case 24:
                for (int x = 0; x < width; ++x, src += 3)
                    out[x] = qRgb(src[2], src[1], src[0]);
                break;
            case 16:
                for (int x = 0; x < width; ++x, src += 2) {
                    const std::uint32_t px = CodecIo::peekU16le(src);
                    out[x] = qRgba(red.value(px, 0), green.value(px, 0), blue.value(px, 0),
                                   withAlpha ? alpha.value(px, 255) : 255);
                }
                break;
            case 32:
                if (standard32) {
                    // With no alpha mask the fourth byte is forced to 255; with the standard alpha
                    // mask it is kept.
                    const std::uint32_t fill = withAlpha ? 0 : 0xff000000u;
                    for (int x = 0; x < width; ++x, src += 4)
                        out[x] = CodecIo::peekU32le(src) | fill;
                } else {
                    for (int x = 0; x < width; ++x, src += 4) {
                        const std::uint32_t px = CodecIo::peekU32le(src);
                        out[x] = qRgba(red.value(px, 0), green.value(px, 0), blue.value(px, 0),
                                       withAlpha ? alpha.value(px, 255) : 255);
                    }
                }
                break;
            }
        }
        colourBytes = stride * h.height;
    }

    if (purpose == Purpose::Icon) {
        // A 32-bit image with a real alpha channel ignores the mask; otherwise the AND mask
        // marks the transparent pixels. Icons written without a mask are opaque.
        bool hasAlphaValues = false;
        if (withAlpha) {
            // A 32-bit icon counts as having alpha once any pixel has a non-zero alpha byte, and
            // the scan stops at the first such pixel.
            for (int y = 0; y < height && !hasAlphaValues; ++y) {
                const QRgb *line = reinterpret_cast<const QRgb *>(result.image.constScanLine(y));
                for (int x = 0; x < width; ++x) {
                    if (line[x] >> 24) {
                        hasAlphaValues = true;
                        break;
                    }
                }
            }
        }
        if (!hasAlphaValues) {
            // AND mask rows hold one bit per pixel, padded to four bytes: a 20-pixel row takes 4
            // bytes.
            const std::int64_t maskStride = ((h.width + 31) / 32) * 4;
            const std::int64_t maskStart = pixelStart + colourBytes;
            // A mask that does not fit wholly in the data is ignored, which leaves every pixel
            // opaque.
            const bool haveMask = maskStart + maskStride * h.height <= dib.size();
            const auto *mask = reinterpret_cast<const std::uint8_t *>(dib.data()) + maskStart;
            for (int row = 0; row < height; ++row) {
                QRgb *out = destRow(row);
                const std::uint8_t *bits = haveMask ? mask + row * maskStride : nullptr;
                for (int x = 0; x < width; ++x) {
                    // Mask bits run from the high bit of each byte; a set bit clears alpha and a
                    // clear bit makes the pixel opaque.
                    const bool clear = bits && (bits[x / 8] & (0x80 >> (x % 8)));
                    out[x] = clear ? (out[x] & 0x00ffffffu) : (out[x] | 0xff000000u);
                }
            }
        }
    }
    return result;
}

QString compressionName(std::uint32_t compression)
{
    switch (compression) {
    case Rgb:
        return QStringLiteral("uncompressed");
    case Rle8:
        return QStringLiteral("RLE8");
    case Rle4:
        return QStringLiteral("RLE4");
    // Both bit-field compressions share one name.
    case BitFields:
    case AlphaBitFields:
        return QStringLiteral("bit fields");
    case Jpeg:
        return QStringLiteral("JPEG");
    case Png:
        return QStringLiteral("PNG");
    default:
        return QStringLiteral("unknown compression");
    }
}

} // namespace BmpDib
