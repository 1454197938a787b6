/*
 * Reads, writes and describes .bmp files by handling the 14-byte file header itself and leaving
 * the rest to BmpDib. decode and describe both call sniff first. They then have BmpDib parse the
 * bytes after the file header: just the header for describe, header and pixels for decode. decode
 * wraps the result in a Picture with its resolution and reports the sample layout. encode builds a
 * whole file in one buffer, as a 24-bit plain or a 32-bit bit-field bitmap.
 */
#include "platform/codecs/BmpCodec.h"

#include "platform/codecs/BmpDib.h"
#include "platform/codecs/CodecIo.h"

#include <cstring>
#include <limits>

namespace BmpCodec {

namespace {

constexpr int FileHeaderSize = 14;
constexpr int InfoHeaderSize = 40;
constexpr int V5HeaderSize = 124;
constexpr std::uint32_t SrgbColourSpace = 0x73524742; // 'sRGB'
constexpr std::uint32_t IntentImages = 4;             // LCS_GM_IMAGES

std::uint32_t dibHeaderSize(QByteArrayView bytes)
{
    return CodecIo::peekU32le(reinterpret_cast<const std::uint8_t *>(bytes.data()) + FileHeaderSize);
}

QString colourModel(const BmpDib::Header &h)
{
    if (h.bitCount <= 8)
        return QStringLiteral("%1-bit palette").arg(h.bitCount);
    // A 32-bit bitmap counts as RGBA only with an alpha mask from a header of 56 bytes or more, or
    // from alpha bit-field compression. A plain 40-byte 32-bit bitmap gets an alpha mask filled in
    // by BmpDib::readHeader but is still described as 32-bit RGB.
    if (h.bitCount == 32 && h.masks[3] != 0 && (h.headerSize >= 56 || h.compression == BmpDib::AlphaBitFields))
        return QStringLiteral("32-bit RGBA");
    return QStringLiteral("%1-bit RGB").arg(h.bitCount);
}

} // namespace

bool sniff(QByteArrayView bytes)
{
    // Needs the 14-byte file header plus the 4-byte DIB header size; header sizes outside 12 to
    // 1024 are taken as not BMP.
    if (bytes.size() < FileHeaderSize + 4 || bytes[0] != 'B' || bytes[1] != 'M')
        return false;
    const std::uint32_t size = dibHeaderSize(bytes);
    return size >= 12 && size <= 1024;
}

Result<LoadedPicture> decode(QByteArrayView bytes)
{
    if (!sniff(bytes))
        return Error{QStringLiteral("not a BMP file")};
    const std::uint32_t offBits = CodecIo::peekU32le(reinterpret_cast<const std::uint8_t *>(bytes.data()) + 10);
    // The file's pixel offset counts from the start of the file, but BmpDib counts from the start
    // of the DIB header, so 14 is taken off. An offset inside the file header becomes -1, which
    // tells BmpDib to put the pixels right after the palette.
    const std::int64_t pixelOffset = offBits >= FileHeaderSize ? std::int64_t(offBits) - FileHeaderSize : -1;
    Result<BmpDib::Dib> dib = BmpDib::decode(bytes.sliced(FileHeaderSize), pixelOffset, BmpDib::Purpose::File);
    if (!dib.ok())
        return dib.error();
    const BmpDib::Header &h = dib->header;

    LoadedPicture loaded;
    loaded.picture = CodecIo::finishPicture(std::move(dib->image),
                                            CodecIo::dpiFromPixelsPerMetre(h.xPixelsPerMetre),
                                            CodecIo::dpiFromPixelsPerMetre(h.yPixelsPerMetre));
    // Palette bitmaps report one sample of bitCount bits, 16-bit ones three 5-bit samples, and 24-
    // and 32-bit ones 3 or 4 eight-bit samples.
    if (h.bitCount <= 8) {
        loaded.params.bitsPerSample = h.bitCount;
        loaded.params.samplesPerPixel = 1;
    } else if (h.bitCount == 16) {
        loaded.params.bitsPerSample = 5;
        loaded.params.samplesPerPixel = 3;
    } else {
        loaded.params.bitsPerSample = 8;
        loaded.params.samplesPerPixel = h.bitCount / 8;
    }
    return loaded;
}

Result<QByteArray> encode(const Picture &picture, const FormatParams &)
{
    if (picture.isEmpty())
        return Error{QStringLiteral("cannot write an empty picture")};
    // Pictures with an alpha plane are written as 32-bit bit-field bitmaps with a version 5
    // header, which carries the alpha mask; opaque ones as plain 24-bit bitmaps, which every
    // reader understands.
    const bool alpha = picture.hasAlpha();
    const int bitCount = alpha ? 32 : 24;
    const int headerSize = alpha ? V5HeaderSize : InfoHeaderSize;
    const std::int64_t width = picture.width();
    const std::int64_t height = picture.height();
    // Rows are padded to a multiple of four bytes: 3 pixels at 24 bits take 9 bytes and get a
    // stride of 12, while 32-bit rows never need padding.
    const std::int64_t stride = ((width * bitCount + 31) / 32) * 4;
    const std::int64_t imageSize = stride * height;
    const std::int64_t offBits = FileHeaderSize + headerSize;
    const std::int64_t fileSize = offBits + imageSize;
    if (fileSize > std::numeric_limits<std::uint32_t>::max())
        return Error{QStringLiteral("picture is too large for a BMP file")};

    QByteArray out;
    out.reserve(fileSize);
    CodecIo::Writer w(out);
    out.append("BM", 2);
    w.u32le(std::uint32_t(fileSize));
    w.u32le(0);
    w.u32le(std::uint32_t(offBits));
    // In the alpha case the header written below comes to 124 bytes: 40 of info header, 16 of
    // masks, 4 of colour space, 48 of end points and gamma, 4 of intent and 12 more.
    w.u32le(std::uint32_t(headerSize));
    w.u32le(std::uint32_t(width));
    w.u32le(std::uint32_t(height)); // bottom-up
    w.u16le(1);
    w.u16le(std::uint32_t(bitCount));
    w.u32le(alpha ? BmpDib::BitFields : BmpDib::Rgb);
    w.u32le(std::uint32_t(imageSize));
    // Header resolutions are read back as signed 32-bit values, so very high ones are clamped to
    // the largest positive value.
    const auto ppm = [](int dpi) {
        return std::uint32_t(std::min<std::int64_t>(CodecIo::pixelsPerMetreFromDpi(dpi),
                                                    std::numeric_limits<std::int32_t>::max()));
    };
    w.u32le(ppm(picture.dpiX()));
    w.u32le(ppm(picture.dpiY()));
    w.u32le(0); // colours used
    w.u32le(0); // colours important
    if (alpha) {
        w.u32le(0x00ff0000);
        w.u32le(0x0000ff00);
        w.u32le(0x000000ff);
        w.u32le(0xff000000);
        w.u32le(SrgbColourSpace);
        w.zeros(36 + 12); // end points and gamma, unused with sRGB
        w.u32le(IntentImages);
        w.zeros(12); // profile data, profile size, reserved
    }

    out.resize(fileSize);
    auto *pixels = reinterpret_cast<std::uint8_t *>(out.data()) + offBits;
    for (int y = 0; y < height; ++y) {
        // A positive height in the header means bottom-up storage, so picture row y goes to stored
        // row height - 1 - y.
        std::uint8_t *dst = pixels + (height - 1 - y) * stride;
        const QRgb *src = picture.constRow(y);
        if (alpha) {
            // ARGB32 in memory on a little-endian machine is already B, G, R, A.
            for (int x = 0; x < width; ++x, dst += 4) {
                const QRgb p = src[x];
                dst[0] = std::uint8_t(qBlue(p));
                dst[1] = std::uint8_t(qGreen(p));
                dst[2] = std::uint8_t(qRed(p));
                dst[3] = std::uint8_t(qAlpha(p));
            }
        } else {
            for (int x = 0; x < width; ++x, dst += 3) {
                const QRgb p = src[x];
                dst[0] = std::uint8_t(qBlue(p));
                dst[1] = std::uint8_t(qGreen(p));
                dst[2] = std::uint8_t(qRed(p));
            }
            // Zeroes the row padding, stride minus three bytes per pixel, which is 3 bytes for a
            // 3-pixel row.
            std::memset(dst, 0, std::size_t(stride - width * 3));
        }
    }
    return out;
}

QString describe(QByteArrayView bytes)
{
    const QString name = QStringLiteral("Windows Bitmap (BMP)");
    if (!sniff(bytes))
        return name;
    // Only the header is parsed, so a bitmap with bad pixel data is still described; a sniff or
    // header failure falls back to the bare format name.
    Result<BmpDib::Header> h = BmpDib::readHeader(bytes.sliced(FileHeaderSize), BmpDib::Purpose::File);
    if (!h.ok())
        return name;
    return QStringLiteral("%1 - %2, %3").arg(name, BmpDib::compressionName(h->compression), colourModel(*h));
}

} // namespace BmpCodec
