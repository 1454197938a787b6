/*
 * Reads, writes and describes PCX pictures. readHeader checks the 128-byte header and works out
 * the picture size. decode then picks a palette (the trailing 256-colour block, a grey ramp, black
 * and white, or the header's 16 colours), checks that enough bytes remain, and expands each
 * scanline of every plane with RleReader before unpacking it into 32-bit pixels. encode always
 * writes a version 5 run-length file: either three 8-bit colour planes, or one plane of quantised
 * indices followed by a 256-entry palette. sniff looks only at header bytes, and describe reuses
 * readHeader.
 */
#include "platform/codecs/PcxCodec.h"

#include "platform/codecs/CodecIo.h"
#include "platform/imaging/ColorQuantizer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace PcxCodec {

namespace {

// The header is always 128 bytes, and pixel data begins right after it in both decode and encode.
constexpr int HeaderSize = 128;
constexpr std::uint8_t Manufacturer = 0x0a;
constexpr std::uint8_t PaletteMarker = 0x0c;
// A marker byte plus 256 RGB triples: 1 + 768 = 769 bytes at the very end of the file.
constexpr int VgaPaletteSize = 1 + 768;
// A count byte keeps its count in its low six bits, so one run holds at most 63 bytes; the
// truncation check in decode and encodeRun both depend on this.
constexpr int MaxRun = 63;

// The fields as stored in the file, except width and height, which come from the inclusive corner
// coordinates, so 0..639 gives 640.
struct Header {
    int version = 0;
    int encoding = 0;
    int bitsPerPixel = 0; // per plane
    int planes = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    int bytesPerLine = 0; // per plane
    int hDpi = 0;
    int vDpi = 0;
    int paletteInfo = 0;
    std::array<QRgb, 16> egaPalette{};
};

Error error(const char *text)
{
    return Error{QString::fromLatin1(text)};
}

// Accepted layouts are 1 bit in 1 to 4 planes, 2 or 4 packed bits in one plane, and 8 bits in one
// (palette), three (RGB) or four (RGBA) planes; the unpacking loops in decode handle only these.
bool supportedLayout(int bits, int planes)
{
    return (bits == 1 && planes >= 1 && planes <= 4) || ((bits == 2 || bits == 4) && planes == 1)
           || (bits == 8 && (planes == 1 || planes == 3 || planes == 4));
}

// Checks the size and manufacturer byte before reading anything else, then validates encoding,
// layout, bounds and line length; the version byte is read but not checked here.
Result<Header> readHeader(QByteArrayView bytes)
{
    if (bytes.size() < HeaderSize)
        return error("PCX header is truncated");
    const auto *p = reinterpret_cast<const std::uint8_t *>(bytes.data());
    if (p[0] != Manufacturer)
        return error("not a PCX file");
    Header h;
    h.version = p[1];
    h.encoding = p[2];
    h.bitsPerPixel = p[3];
    const int xMin = CodecIo::peekU16le(p + 4);
    const int yMin = CodecIo::peekU16le(p + 6);
    const int xMax = CodecIo::peekU16le(p + 8);
    const int yMax = CodecIo::peekU16le(p + 10);
    h.hDpi = CodecIo::peekU16le(p + 12);
    h.vDpi = CodecIo::peekU16le(p + 14);
    // Sixteen RGB triples at offsets 16 to 63.
    for (int i = 0; i < 16; ++i)
        h.egaPalette[std::size_t(i)] = qRgb(p[16 + 3 * i], p[17 + 3 * i], p[18 + 3 * i]);
    // Offset 64 is a reserved byte and is skipped.
    h.planes = p[65];
    h.bytesPerLine = CodecIo::peekU16le(p + 66);
    h.paletteInfo = CodecIo::peekU16le(p + 68);
    if (h.encoding > 1)
        return error("unknown PCX encoding");
    if (!supportedLayout(h.bitsPerPixel, h.planes)) {
        return Error{QStringLiteral("PCX files with %1 bits in %2 planes are not supported")
                         .arg(h.bitsPerPixel)
                         .arg(h.planes)};
    }
    if (xMax < xMin || yMax < yMin)
        return error("PCX picture has no pixels");
    h.width = std::int64_t(xMax) - xMin + 1;
    h.height = std::int64_t(yMax) - yMin + 1;
    // The bits for one plane's row, rounded up to whole bytes: a 4-bit picture 5 pixels wide needs
    // (20 + 7) / 8 = 3 bytes; a shorter line would make the unpacking read into the next plane.
    if (h.bytesPerLine < (h.width * h.bitsPerPixel + 7) / 8)
        return error("PCX line length is shorter than the picture width");
    return h;
}

// Decodes the run-length stream one scanline (all planes) at a time. Runs may cross scanline
// boundaries, as some writers let them.
class RleReader {
public:
    // When `compressed` is false, every byte is a literal pixel byte.
    RleReader(const std::uint8_t *data, std::int64_t size, bool compressed)
        : m_data(data), m_size(size), m_compressed(compressed)
    {
    }

    // Fills exactly `count` bytes. A run that is only partly used at the end of the line stays in
    // m_runLeft and continues the next line. Returns false when the data ends before the line is
    // full.
    bool readLine(std::uint8_t *out, std::int64_t count)
    {
        std::int64_t done = 0;
        while (done < count) {
            if (m_runLeft > 0) {
                const std::int64_t n = std::min<std::int64_t>(m_runLeft, count - done);
                std::memset(out + done, m_runValue, std::size_t(n));
                done += n;
                m_runLeft -= int(n);
                continue;
            }
            if (m_pos >= m_size)
                return false;
            const std::uint8_t b = m_data[m_pos++];
            // A byte with both top bits set is a count: its low six bits repeat the next byte, so
            // 0xc5 0x20 gives five 0x20 bytes, and 0xc0 gives none.
            if (m_compressed && b >= 0xc0) {
                // A count byte at the very end, with no value after it, means the data is
                // truncated.
                if (m_pos >= m_size)
                    return false;
                m_runLeft = b & 0x3f;
                m_runValue = m_data[m_pos++];
            } else {
                out[done++] = b;
            }
        }
        return true;
    }

private:
    const std::uint8_t *m_data;
    std::int64_t m_size;
    bool m_compressed;
    std::int64_t m_pos = 0;
    // Bytes of the current run not yet written out; this carries over between readLine calls.
    int m_runLeft = 0;
    std::uint8_t m_runValue = 0;
};

// Used only by describe. Total bits are the bits per plane times the planes, so 1 bit in 4 planes
// reads as "4-bit palette".
QString colourModel(const Header &h)
{
    const int bits = h.bitsPerPixel * h.planes;
    if (h.bitsPerPixel == 8 && h.planes == 3)
        return QStringLiteral("24-bit RGB");
    if (h.bitsPerPixel == 8 && h.planes == 4)
        return QStringLiteral("32-bit RGBA");
    if (bits == 1)
        return QStringLiteral("1-bit black and white");
    return QStringLiteral("%1-bit palette").arg(bits);
}

// Greedily packs equal bytes into runs of up to 63. A single byte below 0xc0 is written as itself.
// A single byte of 0xc0 or above still needs a count of 1 so it is not read as a count: 5,5,5,0xd0
// becomes c3 05 c1 d0.
void encodeRun(QByteArray &out, const std::uint8_t *line, int count)
{
    int i = 0;
    while (i < count) {
        const std::uint8_t value = line[i];
        int run = 1;
        while (i + run < count && run < MaxRun && line[i + run] == value)
            ++run;
        if (run > 1 || value >= 0xc0)
            out.append(char(0xc0 | run));
        out.append(char(value));
        i += run;
    }
}

} // namespace

// Only checks the header fields, and is looser than readHeader: it accepts layouts that
// supportedLayout refuses, so decode can still fail.
bool sniff(QByteArrayView bytes)
{
    if (bytes.size() < HeaderSize)
        return false;
    const auto *p = reinterpret_cast<const std::uint8_t *>(bytes.data());
    const int version = p[1];
    return p[0] == Manufacturer && (version == 0 || (version >= 2 && version <= 5)) && p[2] <= 1
           && (p[3] == 1 || p[3] == 2 || p[3] == 4 || p[3] == 8) && p[65] >= 1 && p[65] <= 4;
}

Result<LoadedPicture> decode(QByteArrayView bytes)
{
    Result<Header> parsed = readHeader(bytes);
    if (!parsed.ok())
        return parsed.error();
    const Header &h = *parsed;
    // Checked before any pixel memory is allocated.
    if (!Picture::sizeAllowed(h.width, h.height))
        return Error{QStringLiteral("PCX picture of %1 × %2 pixels is too large").arg(h.width).arg(h.height)};

    const auto *data = reinterpret_cast<const std::uint8_t *>(bytes.data());
    // Decoded bytes per scanline across all planes, padding included.
    const std::int64_t lineBytes = std::int64_t(h.bytesPerLine) * h.planes;
    const std::int64_t total = lineBytes * h.height;
    std::int64_t dataEnd = bytes.size();

    // 256-colour pictures keep their palette in the last 769 bytes of the file.
    std::array<QRgb, 256> palette{};
    const bool vga = h.bitsPerPixel == 8 && h.planes == 1;
    if (vga) {
        // The block counts as a palette only if the file is long enough and the marker sits 769
        // bytes from the end; those bytes are then left out of the pixel data.
        if (bytes.size() >= HeaderSize + VgaPaletteSize && data[bytes.size() - VgaPaletteSize] == PaletteMarker) {
            const std::uint8_t *p = data + bytes.size() - 768;
            for (int i = 0; i < 256; ++i)
                palette[std::size_t(i)] = qRgb(p[3 * i], p[3 * i + 1], p[3 * i + 2]);
            dataEnd -= VgaPaletteSize;
        } else {
            // Without a palette the indices are grey levels.
            for (int i = 0; i < 256; ++i)
                palette[std::size_t(i)] = qRgb(i, i, i);
        }
    } else if (h.bitsPerPixel * h.planes == 1) {
        palette[0] = qRgb(0, 0, 0);
        palette[1] = qRgb(255, 255, 255);
    } else {
        // 2- or 4-bit indices, or 2 to 4 one-bit planes, give indices up to 15, which all fall
        // within the header's 16 colours.
        std::copy(h.egaPalette.begin(), h.egaPalette.end(), palette.begin());
    }

    // The shortest stream that can fill the picture: one two-byte run per 63 bytes.
    const std::int64_t available = dataEnd - HeaderSize;
    // Uncompressed data needs every byte. Compressed data needs at least one two-byte run per 63
    // bytes: a total of 640 needs 11 runs, so 22 bytes. Files shorter than that are refused before
    // the image is allocated.
    if (h.encoding == 0 ? available < total : available < (total + MaxRun - 1) / MaxRun * 2)
        return error("PCX pixel data is truncated");

    const bool alpha = h.bitsPerPixel == 8 && h.planes == 4;
    // Only four 8-bit planes carry alpha; every other layout decodes as opaque RGB32.
    QImage image(int(h.width), int(h.height), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return error("not enough memory for the picture");

    RleReader rle(data + HeaderSize, available, h.encoding == 1);
    std::vector<std::uint8_t> line(static_cast<std::size_t>(lineBytes));
    const int width = int(h.width);
    const int bpl = h.bytesPerLine;
    // Whole lines are read, padding included, so the stream stays aligned with the scanlines.
    for (int y = 0; y < image.height(); ++y) {
        if (!rle.readLine(line.data(), lineBytes))
            return error("PCX pixel data is truncated");
        QRgb *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        const std::uint8_t *l = line.data();
        if (h.bitsPerPixel == 8) {
            if (h.planes == 1) {
                for (int x = 0; x < width; ++x)
                    out[x] = palette[l[x]];
            } else {
                for (int x = 0; x < width; ++x) {
                    // The planes follow one another within a line: red at 0, green at bpl, blue at
                    // 2 × bpl, alpha at 3 × bpl.
                    out[x] = qRgba(l[x], l[bpl + x], l[2 * bpl + x], alpha ? l[3 * bpl + x] : 255);
                }
            }
        } else if (h.bitsPerPixel == 1) {
            // Planar: plane p gives bit p of the palette index.
            for (int x = 0; x < width; ++x) {
                int index = 0;
                for (int p = 0; p < h.planes; ++p)
                    index |= ((l[p * bpl + x / 8] >> (7 - x % 8)) & 1) << p;
                out[x] = palette[std::size_t(index)];
            }
        } else {
            const int bits = h.bitsPerPixel;
            const int perByte = 8 / bits;
            for (int x = 0; x < width; ++x) {
                // Leftmost pixels sit in the high bits. For 2 bits, perByte is 4, so x = 5 gives
                // shift 8 - 2 × 2 = 4 and mask 3.
                const int shift = 8 - bits * (x % perByte + 1);
                out[x] = palette[(l[x / perByte] >> shift) & ((1 << bits) - 1)];
            }
        }
    }

    LoadedPicture loaded;
    loaded.picture = CodecIo::finishPicture(std::move(image), h.hDpi, h.vDpi);
    // True colour is reported as 8-bit samples, one per plane; every other layout is reported as
    // one sample of all the bits.
    if (h.bitsPerPixel == 8 && h.planes >= 3) {
        loaded.params.bitsPerSample = 8;
        loaded.params.samplesPerPixel = h.planes;
    } else {
        loaded.params.bitsPerSample = h.bitsPerPixel * h.planes;
        loaded.params.samplesPerPixel = 1;
    }
    return loaded;
}

Result<QByteArray> encode(const Picture &picture, const FormatParams &params)
{
    if (picture.isEmpty())
        return Error{QStringLiteral("cannot write an empty picture")};
    // The header stores width - 1 and height - 1 in 16 bits, so 65536 is the largest size.
    if (picture.width() > 65536 || picture.height() > 65536)
        return Error{QStringLiteral("picture is too large for a PCX file (at most 65536 × 65536)")};

    // 24-bit RGB in three planes, or one plane of 8-bit indices into a palette of 2^n colours
    // when the parameters ask for n bits in one sample. PCX has no standard alpha channel, so
    // the alpha plane is dropped and the colours kept.
    ColorQuantizer::IndexedPicture indexed;
    // Only a one-sample request is quantised, with bits clamped to 1..8, so 4 gives 16 colours. An
    // empty palette from the quantiser falls back to three planes.
    if (params.samplesPerPixel == 1) {
        ColorQuantizer::Options options;
        options.maxColours = 1 << std::clamp(params.bitsPerSample, 1, 8);
        indexed = ColorQuantizer::quantize(picture, options);
    }
    const bool paletted = !indexed.palette.empty();
    const int width = picture.width();
    // Lines are padded to an even length, so width 5 gives 6. The padding byte stays 0 because
    // only the first `width` entries of `line` are ever overwritten.
    const int bytesPerLine = width + (width & 1);
    const int planes = paletted ? 1 : 3;

    QByteArray out;
    // A capacity guess of about half the raw size; it does not limit the output.
    out.reserve(HeaderSize + qsizetype(bytesPerLine) * planes * picture.height() / 2);
    CodecIo::Writer w(out);
    w.u8(Manufacturer);
    w.u8(5); // version 3.0 and later, with palette
    w.u8(1); // run-length encoding
    // Eight bits per plane in both layouts.
    w.u8(8);
    w.u16le(0);
    w.u16le(0);
    w.u16le(std::uint32_t(width - 1));
    w.u16le(std::uint32_t(picture.height() - 1));
    w.u16le(std::uint32_t(std::clamp(picture.dpiX(), 0, 65535)));
    w.u16le(std::uint32_t(std::clamp(picture.dpiY(), 0, 65535)));
    w.zeros(48); // the 16-colour palette is unused
    // Reserved byte at offset 64, then the plane count at 65.
    w.u8(0);
    w.u8(std::uint32_t(planes));
    w.u16le(std::uint32_t(bytesPerLine));
    w.u16le(1); // colour palette
    // 70 header bytes have been written so far; this fills the rest of the 128 with zeros.
    w.zeros(HeaderSize - 70);

    std::vector<std::uint8_t> line(static_cast<std::size_t>(bytesPerLine), 0);
    for (int y = 0; y < picture.height(); ++y) {
        if (paletted) {
            std::copy_n(indexed.row(y), width, line.begin());
            // Each plane's line is encoded on its own, so no run crosses a line.
            encodeRun(out, line.data(), bytesPerLine);
            continue;
        }
        const QRgb *src = picture.constRow(y);
        for (int channel = 0; channel < 3; ++channel) {
            // Shifts 16, 8 and 0 pick the red, green and blue bytes of a QRgb.
            const int shift = 16 - 8 * channel;
            for (int x = 0; x < width; ++x)
                line[std::size_t(x)] = std::uint8_t(src[x] >> shift);
            encodeRun(out, line.data(), bytesPerLine);
        }
    }
    // Always 256 entries, with unused ones written as black, so decode finds the marker exactly
    // 769 bytes from the end.
    if (paletted) {
        w.u8(PaletteMarker);
        for (int i = 0; i < 256; ++i) {
            const QRgb c = i < int(indexed.palette.size()) ? indexed.palette[std::size_t(i)] : 0;
            w.u8(std::uint32_t(qRed(c)));
            w.u8(std::uint32_t(qGreen(c)));
            w.u8(std::uint32_t(qBlue(c)));
        }
    }
    return out;
}

// Falls back to the bare name when the header does not parse; otherwise it gives, for example,
// "ZSoft PCX (PCX) - RLE, 24-bit RGB".
QString describe(QByteArrayView bytes)
{
    const QString name = QStringLiteral("ZSoft PCX (PCX)");
    Result<Header> h = readHeader(bytes);
    if (!h.ok())
        return name;
    return QStringLiteral("%1 - %2, %3")
        .arg(name, h->encoding ? QStringLiteral("RLE") : QStringLiteral("uncompressed"), colourModel(*h));
}

} // namespace PcxCodec
