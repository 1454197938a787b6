/*
 * Reads TGA colour-mapped, true-colour and grey pictures, plain or run-length encoded, and writes
 * RLE true colour. parseHeader decodes the fixed 18-byte header, and validHeader limits it to the
 * type, map and depth combinations that the pixel conversion handles; sniff, decode and describe
 * all rely on it. decode reads the ID and colour map through a CodecIo::Reader and checks the
 * pixel data against a minimum length. It then decodes packets into a one-row buffer, whose packet
 * state carries across rows, and copies each row into place according to the origin bits. encode
 * writes the header with a Writer on the same buffer that encodeLine appends packets to, and ends
 * with the footer.
 */
#include "platform/codecs/TgaCodec.h"

#include "platform/codecs/CodecIo.h"

#include <algorithm>
#include <vector>

namespace TgaCodec {

namespace {

constexpr int HeaderSize = 18;
// The packet byte holds the count minus one in its low seven bits, so a packet covers 1 to 128
// pixels.
constexpr int MaxPacket = 128;
// sizeof counts the terminating NUL, so the written signature is 18 bytes including its trailing
// zero.
constexpr char FooterSignature[] = "TRUEVISION-XFILE.";

enum ImageType {
    ColourMapped = 1,
    TrueColour = 2,
    Grey = 3,
    RleColourMapped = 9,
    RleTrueColour = 10,
    RleGrey = 11,
};

struct Header {
    int idLength = 0;
    int colourMapType = 0;
    int imageType = 0;
    int mapFirst = 0;
    int mapLength = 0;
    int mapEntryBits = 0;
    int width = 0;
    int height = 0;
    int pixelBits = 0;
    int alphaBits = 0;
    bool rightToLeft = false;
    bool topDown = false;

    // The RLE types are the plain ones plus 8; validHeader rejects any other value, so these two
    // are meaningful only after that check.
    bool rle() const { return imageType >= RleColourMapped; }
    int baseType() const { return rle() ? imageType - 8 : imageType; }
};

Error error(const char *text)
{
    return Error{QString::fromLatin1(text)};
}

bool validHeader(const Header &h)
{
    const int base = h.baseType();
    if (h.colourMapType > 1 || (base != ColourMapped && base != TrueColour && base != Grey))
        return false;
    if (h.imageType != base && h.imageType != base + 8)
        return false;
    // Colour-mapped data must carry a map; true colour and grey may carry one, which decode reads
    // and convert never uses.
    if (base == ColourMapped && h.colourMapType != 1)
        return false;
    // Map entries are read by fromBytes as 2, 3 or 4 bytes, with 15 bits rounding up to 2.
    if (h.colourMapType == 1 && h.mapEntryBits != 15 && h.mapEntryBits != 16 && h.mapEntryBits != 24
        && h.mapEntryBits != 32)
        return false;
    switch (base) {
    case ColourMapped:
        // Indices are one or two little-endian bytes; 16-bit grey is a grey byte followed by an
        // alpha byte.
        return h.pixelBits == 8 || h.pixelBits == 16;
    case Grey:
        return h.pixelBits == 8 || h.pixelBits == 16;
    default:
        return h.pixelBits == 15 || h.pixelBits == 16 || h.pixelBits == 24 || h.pixelBits == 32;
    }
}

Header parseHeader(const std::uint8_t *p)
{
    Header h;
    h.idLength = p[0];
    h.colourMapType = p[1];
    h.imageType = p[2];
    h.mapFirst = CodecIo::peekU16le(p + 3);
    h.mapLength = CodecIo::peekU16le(p + 5);
    h.mapEntryBits = p[7];
    h.width = CodecIo::peekU16le(p + 12);
    h.height = CodecIo::peekU16le(p + 14);
    h.pixelBits = p[16];
    // Descriptor byte: the low four bits give the alpha depth, bit 4 means right-to-left and bit 5
    // top-down; sniff rejects bits 6 and 7.
    h.alphaBits = p[17] & 0x0f;
    h.rightToLeft = p[17] & 0x10;
    h.topDown = p[17] & 0x20;
    return h;
}

// A 15- or 16-bit pixel, ARRRRRGG GGGBBBBB; the top bit is alpha (1 = opaque) when asked for.
QRgb fromPacked16(std::uint32_t v, bool alpha)
{
    // Each 5-bit field is widened by replicateTo8. With alpha asked for, a clear top bit gives
    // alpha 0 and a set one 255, so 0x7fff reads as fully transparent.
    return qRgba(CodecIo::replicateTo8((v >> 10) & 31, 5), CodecIo::replicateTo8((v >> 5) & 31, 5),
                 CodecIo::replicateTo8(v & 31, 5), alpha && !(v & 0x8000) ? 0 : 255);
}

QRgb fromBytes(const std::uint8_t *p, int bytes, bool alpha)
{
    // The file stores blue, green, red and then alpha; 15- and 16-bit pixels are little-endian
    // words.
    switch (bytes) {
    case 2:
        return fromPacked16(CodecIo::peekU16le(p), alpha);
    case 3:
        return qRgb(p[2], p[1], p[0]);
    default:
        return qRgba(p[2], p[1], p[0], alpha ? p[3] : 255);
    }
}

QString colourModel(const Header &h)
{
    switch (h.baseType()) {
    case ColourMapped:
        return QStringLiteral("%1-bit colour map").arg(h.pixelBits);
    case Grey:
        return h.pixelBits == 16 ? QStringLiteral("8-bit grey with alpha") : QStringLiteral("8-bit grey");
    default:
        if (h.pixelBits == 32 && h.alphaBits)
            return QStringLiteral("32-bit RGBA");
        return QStringLiteral("%1-bit RGB").arg(h.pixelBits);
    }
}

// Appends one scanline of BGR or BGRA pixels as RLE packets: runs of two or more equal pixels
// become run packets, everything else raw packets; no packet crosses the end of the line.
void encodeLine(QByteArray &out, const std::uint8_t *line, int width, int bytes)
{
    // Compares the whole pixels at positions a and b byte for byte.
    auto same = [&](int a, int b) { return std::equal(line + a * bytes, line + (a + 1) * bytes, line + b * bytes); };
    int x = 0;
    while (x < width) {
        int run = 1;
        // A run grows while the next pixel equals the first one, up to 128 pixels and never past
        // the line.
        while (x + run < width && run < MaxPacket && same(x, x + run))
            ++run;
        if (run >= 2) {
            // Run packet: the high bit set with the count minus one, then the pixel once.
            out.append(char(0x80 | (run - 1)));
            out.append(reinterpret_cast<const char *>(line + x * bytes), bytes);
            x += run;
            continue;
        }
        int raw = 1;
        // A raw packet stops before any pair of equal pixels, so that the pair can start a run: A
        // A A B C D D gives run 0x82 A, raw 0x01 B C, then run 0x81 D.
        while (x + raw < width && raw < MaxPacket && !(x + raw + 1 < width && same(x + raw, x + raw + 1)))
            ++raw;
        // Raw packet: the high bit clear with the count minus one, then every pixel.
        out.append(char(raw - 1));
        out.append(reinterpret_cast<const char *>(line + x * bytes), qsizetype(raw) * bytes);
        x += raw;
    }
}

} // namespace

bool sniff(QByteArrayView bytes)
{
    if (bytes.size() < HeaderSize)
        return false;
    const auto *p = reinterpret_cast<const std::uint8_t *>(bytes.data());
    const Header h = parseHeader(p);
    // TGA has no signature; the header must at least be consistent, with no interleaving bits.
    if (!validHeader(h) || h.width == 0 || h.height == 0 || (p[17] & 0xc0))
        return false;
    // The whole ID and colour map must be present; the map takes mapLength entries of whole bytes,
    // so 256 entries of 24 bits need 768.
    const std::int64_t mapBytes = h.colourMapType ? std::int64_t(h.mapLength) * ((h.mapEntryBits + 7) / 8) : 0;
    return bytes.size() >= HeaderSize + h.idLength + mapBytes;
}

Result<LoadedPicture> decode(QByteArrayView bytes)
{
    if (bytes.size() < HeaderSize)
        return error("TGA header is truncated");
    CodecIo::Reader in(bytes);
    // The size test above guarantees that these 18 bytes are present.
    const Header h = parseHeader(in.take(HeaderSize));
    if (!validHeader(h))
        return error("unsupported or damaged TGA header");
    if (!Picture::sizeAllowed(h.width, h.height))
        return error("TGA picture has no pixels or is too large");
    in.skip(h.idLength);

    // Colour map, indexed from mapFirst.
    std::vector<QRgb> map;
    if (h.colourMapType == 1) {
        const int entryBytes = (h.mapEntryBits + 7) / 8;
        const std::uint8_t *entries = in.take(std::int64_t(h.mapLength) * entryBytes);
        if (!entries)
            return error("TGA colour map is truncated");
        map.resize(std::size_t(h.mapLength));
        // Entries are stored from index 0, and convert subtracts mapFirst from each pixel index to
        // reach them.
        for (int i = 0; i < h.mapLength; ++i)
            map[std::size_t(i)] = fromBytes(entries + i * entryBytes, entryBytes, h.mapEntryBits == 32);
    }
    if (!in.ok())
        return error("TGA header is truncated");

    const int base = h.baseType();
    const int pixelBytes = (h.pixelBits + 7) / 8;
    const std::int64_t pixels = std::int64_t(h.width) * h.height;
    // Plain data must be complete; RLE data needs at least one packet per 128 pixels.
    const std::int64_t minimum = h.rle() ? (pixels + MaxPacket - 1) / MaxPacket * (1 + pixelBytes) : pixels * pixelBytes;
    if (in.remaining() < minimum)
        return error("TGA pixel data is truncated");

    // Opacity comes from the alpha bits of 16- and 32-bit true colour only when the descriptor
    // declares them, from the second byte of 16-bit grey, and for mapped pictures from the map's
    // entry size.
    bool alpha = false;
    if (base == TrueColour)
        alpha = h.alphaBits > 0 && (h.pixelBits == 32 || h.pixelBits == 16);
    else if (base == Grey)
        alpha = h.pixelBits == 16;
    else
        alpha = h.mapEntryBits == 32 || (h.mapEntryBits == 16 && h.alphaBits > 0);

    QImage image(h.width, h.height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return error("not enough memory for the picture");

    auto convert = [&](const std::uint8_t *p) -> QRgb {
        switch (base) {
        case ColourMapped: {
            // Indices below mapFirst or past the end of the map give black rather than reading
            // outside the map.
            const int index = (pixelBytes == 2 ? CodecIo::peekU16le(p) : p[0]) - h.mapFirst;
            return index >= 0 && index < int(map.size()) ? map[std::size_t(index)] : qRgb(0, 0, 0);
        }
        case Grey:
            return qRgba(p[0], p[0], p[0], pixelBytes == 2 ? p[1] : 255);
        default:
            return fromBytes(p, pixelBytes, alpha);
        }
    };

    // Pixels arrive in stored order; RLE packets may run on from one line to the next.
    std::vector<QRgb> line(static_cast<std::size_t>(h.width));
    // Packet state lives outside the row loop because a packet may run on from the end of one row
    // into the next.
    int packetLeft = 0;
    bool packetIsRun = false;
    QRgb runColour = 0;
    for (int row = 0; row < h.height; ++row) {
        if (!h.rle()) {
            // The length check above covers every row of plain data, so this take is never short.
            const std::uint8_t *src = in.take(std::int64_t(h.width) * pixelBytes);
            for (int x = 0; x < h.width; ++x, src += pixelBytes)
                line[std::size_t(x)] = convert(src);
        } else {
            for (int x = 0; x < h.width; ++x) {
                if (packetLeft == 0) {
                    const int header = in.u8();
                    if (!in.ok())
                        return error("TGA pixel data is truncated");
                    packetIsRun = header & 0x80;
                    // 0x85 is a run of 6, and 0x05 is six raw pixels.
                    packetLeft = (header & 0x7f) + 1;
                    if (packetIsRun) {
                        const std::uint8_t *src = in.take(pixelBytes);
                        if (!src)
                            return error("TGA pixel data is truncated");
                        // A run stores its pixel once, so it is converted once and repeated.
                        runColour = convert(src);
                    }
                }
                if (packetIsRun) {
                    line[std::size_t(x)] = runColour;
                } else {
                    const std::uint8_t *src = in.take(pixelBytes);
                    if (!src)
                        return error("TGA pixel data is truncated");
                    line[std::size_t(x)] = convert(src);
                }
                --packetLeft;
            }
        }
        // With bit 5 clear the first stored row is the bottom one, so row 0 goes to y = height −
        // 1.
        const int y = h.topDown ? row : h.height - 1 - row;
        QRgb *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        // Right-to-left files are mirrored while copying.
        if (h.rightToLeft)
            std::reverse_copy(line.begin(), line.end(), out);
        else
            std::copy(line.begin(), line.end(), out);
    }

    LoadedPicture loaded;
    loaded.picture = CodecIo::finishPicture(std::move(image), 0, 0);
    // 15- and 16-bit true colour is reported as three 5-bit samples, 24 and 32 bits as 3 or 4
    // 8-bit samples, grey as 1 or 2, and mapped data as one index.
    if (base == TrueColour && h.pixelBits <= 16) {
        loaded.params.bitsPerSample = 5;
        loaded.params.samplesPerPixel = 3;
    } else if (base == TrueColour) {
        loaded.params.bitsPerSample = 8;
        loaded.params.samplesPerPixel = h.pixelBits / 8;
    } else {
        loaded.params.bitsPerSample = 8;
        loaded.params.samplesPerPixel = base == Grey ? pixelBytes : 1;
    }
    return loaded;
}

Result<QByteArray> encode(const Picture &picture, const FormatParams &)
{
    if (picture.isEmpty())
        return Error{QStringLiteral("cannot write an empty picture")};
    // Width and height are stored in 16-bit header fields.
    if (picture.width() > 65535 || picture.height() > 65535)
        return Error{QStringLiteral("picture is too large for a TGA file (at most 65535 × 65535)")};

    // RLE true colour: screen pictures shrink a lot and every TGA reader handles it. 24 bits, or
    // 32 with eight alpha bits when the picture has an alpha plane; rows bottom-up, the origin
    // most readers assume.
    const bool alpha = picture.hasAlpha();
    const int bytes = alpha ? 4 : 3;
    QByteArray out;
    // Reserves a quarter of the raw pixel size as a first guess for the compressed data.
    out.reserve(HeaderSize + qsizetype(picture.width()) * picture.height() * bytes / 4);
    CodecIo::Writer w(out);
    // ID length 0, no colour map, image type 10.
    w.u8(0);
    w.u8(0);
    w.u8(RleTrueColour);
    // Five zero bytes of colour-map specification, followed by zero x and y origins.
    w.zeros(5);
    w.u16le(0);
    w.u16le(0);
    w.u16le(std::uint32_t(picture.width()));
    w.u16le(std::uint32_t(picture.height()));
    // Pixel depth 24 or 32, then the descriptor: 8 alpha bits, with bits 4 and 5 clear for
    // left-to-right, bottom-up rows.
    w.u8(std::uint32_t(bytes * 8));
    w.u8(alpha ? 8 : 0);

    std::vector<std::uint8_t> line(std::size_t(picture.width()) * std::size_t(bytes));
    // Rows go out last to first to match the bottom-up origin written in the descriptor.
    for (int y = picture.height() - 1; y >= 0; --y) {
        const QRgb *src = picture.constRow(y);
        std::uint8_t *dst = line.data();
        for (int x = 0; x < picture.width(); ++x, dst += bytes) {
            // Channels are reordered into the file's blue, green, red, alpha order.
            dst[0] = std::uint8_t(qBlue(src[x]));
            dst[1] = std::uint8_t(qGreen(src[x]));
            dst[2] = std::uint8_t(qRed(src[x]));
            if (alpha)
                dst[3] = std::uint8_t(qAlpha(src[x]));
        }
        // Packets are appended straight to out after what the Writer put there, so the header must
        // be complete before the first row.
        encodeLine(out, line.data(), picture.width(), bytes);
    }
    // The version 2 footer without extension or developer areas.
    w.u32le(0);
    w.u32le(0);
    out.append(FooterSignature, sizeof(FooterSignature));
    return out;
}

QString describe(QByteArrayView bytes)
{
    const QString name = QStringLiteral("Truevision Targa (TGA)");
    // Short or inconsistent headers get just the bare format name.
    if (bytes.size() < HeaderSize)
        return name;
    const Header h = parseHeader(reinterpret_cast<const std::uint8_t *>(bytes.data()));
    if (!validHeader(h))
        return name;
    return QStringLiteral("%1 - %2, %3")
        .arg(name, h.rle() ? QStringLiteral("RLE") : QStringLiteral("uncompressed"), colourModel(h));
}

} // namespace TgaCodec
