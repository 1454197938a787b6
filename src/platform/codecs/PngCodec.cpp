/*
 * Entry points for PNG pictures. decode first tries PngDecoder, which returns nothing for files it
 * does not take, and then hands the bytes to the libpng reader. encode writes a palette picture or
 * a true-colour picture, depending on the requested samples per pixel. describe reads the header
 * chunk directly, with no decoding.
 */
#include "platform/codecs/PngCodec.h"

#include "platform/codecs/PngDecoder.h"
#include "platform/codecs/PngEncoder.h"
#include "platform/codecs/PngLibpngReader.h"

#include <QtEndian>

#include <cstring>

namespace PngCodec {

namespace {

constexpr unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// The fields of IHDR, read without libpng for describe().
struct Ihdr {
    quint32 width = 0;
    quint32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
    int interlace = 0;
};

bool parseIhdr(QByteArrayView bytes, Ihdr *ihdr)
{
    // IHDR must come straight after the 8-byte signature: length, type and 13 data bytes, 29 bytes
    // in all.
    if (!sniff(bytes) || bytes.size() < 8 + 8 + 13)
        return false;
    const auto *p = reinterpret_cast<const uchar *>(bytes.data()) + 8;
    // Only the length and type are checked; the CRC is not.
    if (qFromBigEndian<quint32>(p) != 13 || std::memcmp(p + 4, "IHDR", 4) != 0)
        return false;
    ihdr->width = qFromBigEndian<quint32>(p + 8);
    ihdr->height = qFromBigEndian<quint32>(p + 12);
    ihdr->bitDepth = p[16];
    ihdr->colourType = p[17];
    // Offset 20 of the chunk data; the compression and filter bytes at 18 and 19 are skipped.
    ihdr->interlace = p[20];
    return true;
}

} // namespace

bool sniff(QByteArrayView bytes)
{
    return bytes.size() >= 8 && std::memcmp(bytes.data(), signature, 8) == 0;
}

Result<LoadedPicture> decode(QByteArrayView bytes)
{
    if (!sniff(bytes))
        return Error{QStringLiteral("not a PNG file")};
    // An empty result from the fast path is not an error: the libpng reader then gives the picture
    // or the error.
    if (std::optional<LoadedPicture> loaded = PngDecoder::decode(bytes))
        return std::move(*loaded);
    return PngLibpngReader::decode(bytes);
}

Result<QByteArray> encode(const Picture &picture, const FormatParams &params)
{
    if (params.samplesPerPixel == 1) {
        // Bits outside 1..8 become 8, and the palette gets 2^bits entries, so 4 bits give 16.
        const int bits = params.bitsPerSample >= 1 && params.bitsPerSample <= 8 ? params.bitsPerSample : 8;
        return PngEncoder::encodePalette(picture, 1 << bits);
    }
    return PngEncoder::encodeTrueColour(picture);
}

QString describe(QByteArrayView bytes)
{
    Ihdr ihdr;
    if (!parseIhdr(bytes, &ihdr))
        return QStringLiteral("Portable Network Graphics (PNG)");
    QString model;
    switch (ihdr.colourType) {
    case 0: model = QStringLiteral("greyscale"); break;
    case 2: model = QStringLiteral("RGB"); break;
    case 3: model = QStringLiteral("palette"); break;
    case 4: model = QStringLiteral("greyscale with alpha"); break;
    case 6: model = QStringLiteral("RGB with alpha"); break;
    default: model = QStringLiteral("unknown colour model"); break;
    }
    QString text = QStringLiteral("Portable Network Graphics (PNG) - Deflate, %1, %2 bit")
                       .arg(model)
                       .arg(ihdr.bitDepth);
    if (ihdr.interlace == 1)
        text += QStringLiteral(", interlaced");
    return text;
}

} // namespace PngCodec
