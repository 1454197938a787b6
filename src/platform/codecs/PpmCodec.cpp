/*
 * Decodes the six Netpbm variants into an RGB32 picture and writes binary P6. kindOf reads the
 * two-character magic and is shared by sniff, readHeader and describe. readHeader reads the width,
 * the height and, for everything but bitmaps, the maximum value through a Tokens cursor that skips
 * whitespace and '#' comments, and records where the raster starts. decode checks the raster
 * length against a lower bound before allocating. It then reads ASCII samples through a second
 * Tokens cursor or binary rows by direct indexing, and scales each sample to 8 bits against the
 * maximum value.
 */
#include "platform/codecs/PpmCodec.h"

#include "platform/codecs/CodecIo.h"

#include <bit>

namespace PpmCodec {

namespace {

// The six Netpbm variants: P1 PBM, P2 PGM, P3 PPM in ASCII; P4, P5, P6 the same in binary.
struct Kind {
    // Set for P1 to P3, whose samples are decimal text; P4 to P6 store raw bytes.
    bool ascii = false;
    int channels = 0; // 1 grey or bitmap, 3 colour
    // Set for P1 and P4, which carry no maximum value and store one bit per pixel, 1 meaning
    // black.
    bool bitmap = false;
};

bool isSpace(std::uint8_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Accepts 'P' and a digit from 1 to 6 followed by whitespace or a comment, and fills kind from the
// digit: '5' gives binary, one channel, not a bitmap. Fewer than three bytes, or "P7", are
// rejected and leave kind untouched.
bool kindOf(QByteArrayView bytes, Kind &kind)
{
    if (bytes.size() < 3 || bytes[0] != 'P' || bytes[1] < '1' || bytes[1] > '6')
        return false;
    const auto next = std::uint8_t(bytes[2]);
    // The third byte must end the magic, so "P66" is not taken for P6.
    if (!isSpace(next) && next != '#')
        return false;
    const int n = bytes[1] - '0';
    kind.ascii = n <= 3;
    kind.bitmap = n == 1 || n == 4;
    kind.channels = (n == 3 || n == 6) ? 3 : 1;
    return true;
}

// Reads the whitespace-separated decimal fields of the header and of ASCII rasters, skipping
// comments from '#' to the end of the line.
class Tokens {
public:
    Tokens(QByteArrayView bytes, qsizetype start) : m_bytes(bytes), m_pos(start) {}

    qsizetype position() const { return m_pos; }

    // Stops at the first byte that is neither whitespace nor inside a comment; a comment ends
    // before its line break, which the loop then passes over as whitespace.
    void skipSpace()
    {
        while (m_pos < m_bytes.size()) {
            const auto c = std::uint8_t(m_bytes[m_pos]);
            if (c == '#') {
                while (m_pos < m_bytes.size() && m_bytes[m_pos] != '\n' && m_bytes[m_pos] != '\r')
                    ++m_pos;
            } else if (isSpace(c)) {
                ++m_pos;
            } else {
                break;
            }
        }
    }

    // A decimal number up to `limit`; false at the end, on a non-digit or beyond the limit.
    bool number(std::uint32_t limit, std::uint32_t &value)
    {
        skipSpace();
        // Accumulated in 64 bits and checked after every digit, so a long run of digits is
        // rejected before it can overflow: with a limit of 65535, "65536" fails on its fifth
        // digit.
        std::uint64_t v = 0;
        const qsizetype start = m_pos;
        while (m_pos < m_bytes.size() && m_bytes[m_pos] >= '0' && m_bytes[m_pos] <= '9') {
            v = v * 10 + std::uint32_t(m_bytes[m_pos] - '0');
            if (v > limit)
                return false;
            ++m_pos;
        }
        // No digits at all, at the end of the data or on a letter, is a failure rather than a
        // zero.
        if (m_pos == start)
            return false;
        value = std::uint32_t(v);
        return true;
    }

    // One '0' or '1' of an ASCII bitmap, which need not be separated by whitespace.
    bool bit(std::uint32_t &value)
    {
        skipSpace();
        // Takes a single character, so "0110" gives four pixels.
        if (m_pos >= m_bytes.size() || (m_bytes[m_pos] != '0' && m_bytes[m_pos] != '1'))
            return false;
        value = std::uint32_t(m_bytes[m_pos++] - '0');
        return true;
    }

private:
    QByteArrayView m_bytes;
    qsizetype m_pos;
};

Error error(const char *text)
{
    return Error{QString::fromLatin1(text)};
}

QString formatTitle(const Kind &kind)
{
    if (kind.bitmap)
        return QStringLiteral("Portable Bitmap (PBM)");
    if (kind.channels == 1)
        return QStringLiteral("Portable Graymap (PGM)");
    return QStringLiteral("Portable Pixmap (PPM)");
}

struct Header {
    Kind kind;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // A bitmap never reads this field, so it stays 1.
    std::uint32_t maxValue = 1;
    qsizetype dataStart = 0; // after the single whitespace that ends a binary header
};

Result<Header> readHeader(QByteArrayView bytes)
{
    Header h;
    if (!kindOf(bytes, h.kind))
        return error("not a PPM, PGM or PBM file");
    // Starts just after the two-character magic; kindOf has already checked that byte 2 is
    // whitespace or a comment.
    Tokens fields(bytes, 2);
    // The limit keeps both values within the range of int, which decode casts them to.
    if (!fields.number(0x7fffffff, h.width) || !fields.number(0x7fffffff, h.height))
        return error("PPM header lacks the picture size");
    if (!h.kind.bitmap) {
        if (!fields.number(65535, h.maxValue) || h.maxValue == 0)
            return error("PPM header has no valid maximum value (1..65535)");
    }
    if (h.width == 0 || h.height == 0)
        return error("PPM picture has no pixels");
    // Exactly one whitespace character separates the header from the pixels.
    if (fields.position() >= bytes.size() || !isSpace(std::uint8_t(bytes[fields.position()])))
        return error("PPM header is not followed by pixel data");
    // number() leaves the position on the byte after the last digit, which is the separator
    // checked above; in "P5 2 2 255\n" the first sample is the byte after the newline.
    h.dataStart = fields.position() + 1;
    return h;
}

} // namespace

bool sniff(QByteArrayView bytes)
{
    Kind kind;
    return kindOf(bytes, kind);
}

Result<LoadedPicture> decode(QByteArrayView bytes)
{
    Result<Header> parsed = readHeader(bytes);
    if (!parsed.ok())
        return parsed.error();
    const Header &h = *parsed;
    if (!Picture::sizeAllowed(h.width, h.height))
        return Error{QStringLiteral("picture of %1 × %2 pixels is too large").arg(h.width).arg(h.height)};

    const int width = int(h.width);
    const int height = int(h.height);
    const int channels = h.kind.channels;
    // Every length is checked before the picture is allocated: an ASCII sample takes at least
    // one character and a separator, a binary row its full size.
    const std::int64_t available = bytes.size() - h.dataStart;
    const std::int64_t pixels = std::int64_t(width) * height;
    const int sampleBytes = h.maxValue > 255 ? 2 : 1;
    // Bitmap rows are packed eight pixels to a byte and padded to whole bytes: width 10 gives 2
    // bytes. A 16-bit RGB row of width 10 gives 60.
    const std::int64_t binaryRow = h.kind.bitmap ? (std::int64_t(width) + 7) / 8
                                                 : std::int64_t(width) * channels * sampleBytes;
    // ASCII grey or colour needs a digit per sample and a separator between samples, so a 2 × 1 P3
    // needs at least 2 × 3 × 2 − 1 = 11 bytes, as in "0 0 0 0 0 0". ASCII bits need no separators,
    // so one byte per pixel.
    const std::int64_t minimum = !h.kind.ascii    ? binaryRow * height
                                 : h.kind.bitmap ? pixels
                                                 : pixels * channels * 2 - 1;
    if (available < minimum)
        return error("PPM pixel data is truncated");

    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return error("not enough memory for the picture");
    const std::uint32_t maxValue = h.maxValue;
    const QRgb black = qRgb(0, 0, 0);
    const QRgb white = qRgb(255, 255, 255);

    if (h.kind.ascii) {
        // Starts on the separator byte after the header, which skipSpace passes over; text rasters
        // may use any amount of whitespace.
        Tokens raster(bytes, h.dataStart - 1);
        for (int y = 0; y < height; ++y) {
            QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                std::uint32_t s[3] = {0, 0, 0};
                if (h.kind.bitmap) {
                    if (!raster.bit(s[0]))
                        return error("PBM pixel data is truncated or invalid");
                    // In PBM 1 is black and 0 white, the reverse of grey levels.
                    line[x] = s[0] ? black : white;
                    continue;
                }
                for (int c = 0; c < channels; ++c) {
                    // Values above the maximum are clamped, as other readers do.
                    if (!raster.number(0xffffffffu, s[c]))
                        return error("PPM pixel data is truncated or invalid");
                }
                // With one channel only s[0] is read, and it is repeated into all three colour
                // components.
                const int r = CodecIo::scaleTo8(s[0], maxValue);
                line[x] = channels == 3 ? qRgb(r, CodecIo::scaleTo8(s[1], maxValue), CodecIo::scaleTo8(s[2], maxValue))
                                        : qRgb(r, r, r);
            }
        }
    } else {
        const auto *data = reinterpret_cast<const std::uint8_t *>(bytes.data()) + h.dataStart;
        for (int y = 0; y < height; ++y) {
            QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            // Rows sit binaryRow bytes apart, and the length check above guarantees that height
            // full rows follow dataStart.
            const std::uint8_t *src = data + y * binaryRow;
            if (h.kind.bitmap) {
                // Bits are taken most significant first: pixel 9 of a row is bit 0x40 of byte 1.
                for (int x = 0; x < width; ++x)
                    line[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? black : white;
            } else if (sampleBytes == 1 && maxValue == 255 && channels == 3) {
                // The common 8-bit RGB layout with a maximum of 255 is copied byte for byte,
                // without the scaling call.
                for (int x = 0; x < width; ++x, src += 3)
                    line[x] = qRgb(src[0], src[1], src[2]);
            } else {
                for (int x = 0; x < width; ++x) {
                    int s[3];
                    for (int c = 0; c < channels; ++c, src += sampleBytes) {
                        // Two-byte samples are big-endian, most significant byte first.
                        const std::uint32_t v = sampleBytes == 2 ? std::uint32_t((src[0] << 8) | src[1]) : src[0];
                        s[c] = CodecIo::scaleTo8(v, maxValue);
                    }
                    line[x] = channels == 3 ? qRgb(s[0], s[1], s[2]) : qRgb(s[0], s[0], s[0]);
                }
            }
        }
    }

    LoadedPicture loaded;
    loaded.picture = Picture(image);
    // The significant bits of the maximum: 255 gives 8, 1000 gives 10, 65535 gives 16.
    loaded.params.bitsPerSample = h.kind.bitmap ? 1 : std::bit_width(maxValue);
    loaded.params.samplesPerPixel = channels;
    return loaded;
}

Result<QByteArray> encode(const Picture &picture, const FormatParams &)
{
    if (picture.isEmpty())
        return Error{QStringLiteral("cannot write an empty picture")};
    // Binary PPM with 8-bit samples; the format has no alpha channel, so colours are kept and
    // the alpha plane is dropped.
    QByteArray out = QStringLiteral("P6\n%1 %2\n255\n").arg(picture.width()).arg(picture.height()).toLatin1();
    const qsizetype headerSize = out.size();
    const qsizetype rowBytes = qsizetype(picture.width()) * 3;
    // The buffer is sized once for the header plus every row, so the loop below only writes
    // through dst.
    out.resize(headerSize + rowBytes * picture.height());
    auto *dst = reinterpret_cast<std::uint8_t *>(out.data()) + headerSize;
    for (int y = 0; y < picture.height(); ++y) {
        const QRgb *src = picture.constRow(y);
        for (int x = 0; x < picture.width(); ++x, dst += 3) {
            dst[0] = std::uint8_t(qRed(src[x]));
            dst[1] = std::uint8_t(qGreen(src[x]));
            dst[2] = std::uint8_t(qBlue(src[x]));
        }
    }
    return out;
}

QString describe(QByteArrayView bytes)
{
    Kind kind;
    if (!kindOf(bytes, kind))
        return QStringLiteral("Portable Pixmap (PPM)");
    Result<Header> h = readHeader(bytes);
    const QString coding = kind.ascii ? QStringLiteral("ASCII") : QStringLiteral("binary");
    if (kind.bitmap)
        return QStringLiteral("%1 - %2, 1-bit black and white").arg(formatTitle(kind), coding);
    // A header that fails to parse still names the variant, with 8 bits per channel assumed. A P6
    // with maximum 255 reads "24-bit RGB", and a P5 with maximum 1023 reads "10-bit grey".
    const int bits = h.ok() ? std::bit_width(h->maxValue) : 8;
    return QStringLiteral("%1 - %2, %3-bit %4")
        .arg(formatTitle(kind), coding)
        .arg(bits * kind.channels)
        .arg(kind.channels == 3 ? QStringLiteral("RGB") : QStringLiteral("grey"));
}

} // namespace PpmCodec
