/*
 * Walks the box structure of a .jp2 file and the main header of a JPEG 2000 code stream without
 * decoding any samples. findBox is the single box walker: codestreamOf, resolution and
 * addResolution all locate boxes through it, nesting calls to search inside super boxes.
 * readCodestreamHeader reads the SIZ fields in order and then scans the following markers for COD.
 * addResolution edits the byte array in place, growing the jp2h box and rewriting its 32-bit
 * length, so it needs a header box with an ordinary 8-byte header.
 */
#include "platform/codecs/Jpeg2000Boxes.h"

#include "platform/codecs/CodecIo.h"

#include <cmath>

namespace Jpeg2000Boxes {

namespace {

// A located box; type and content are views into the searched range, so they are valid only while
// those bytes live unchanged.
struct Box {
    QByteArrayView type;
    QByteArrayView content;
    qsizetype start = 0; // of the box header, within the range searched
};

// The first box of the given type among the boxes that fill `range`.
std::optional<Box> findBox(QByteArrayView range, const char *type)
{
    CodecIo::Reader in(range);
    // A box header needs at least 8 bytes (length and type); fewer trailing bytes end the search.
    while (in.remaining() >= 8) {
        const qsizetype start = in.position();
        std::uint64_t length = in.u32be();
        const QByteArrayView boxType(reinterpret_cast<const char *>(in.take(4)), 4);
        qsizetype header = 8;
        // A length of 1 means a 64-bit length follows the type, making the header 16 bytes.
        if (length == 1) {
            const std::uint64_t high = in.u32be();
            length = (high << 32) | in.u32be();
            header = 16;
            if (!in.ok())
                return std::nullopt;
        } else if (length == 0) {
            // A length of 0 means the box runs to the end of the range.
            length = std::uint64_t(range.size() - start);
        }
        // A length shorter than its own header, or running past the range, fails the whole walk
        // rather than skipping ahead.
        if (length < std::uint64_t(header) || length > std::uint64_t(range.size() - start))
            return std::nullopt;
        if (boxType == QByteArrayView(type, 4))
            return Box{boxType, range.sliced(start + header, qsizetype(length) - header), start};
        // Boxes are contiguous: the next one starts right after this one's full length.
        in.seek(start + qsizetype(length));
    }
    return std::nullopt;
}

// Grid points per metre from a resolution box field: N / D × 10^E.
int dpiOf(std::uint32_t numerator, std::uint32_t denominator, int exponent)
{
    // Zero parts or exponents beyond ±10 give 0, which resolution() treats as unusable.
    if (numerator == 0 || denominator == 0 || exponent < -10 || exponent > 10)
        return 0;
    // E.g. N 3780, D 1, E 0 gives 3780 per metre, which dpiFromPixelsPerMetre converts to inches.
    const double perMetre = double(numerator) / double(denominator) * std::pow(10.0, exponent);
    return CodecIo::dpiFromPixelsPerMetre(std::llround(perMetre));
}

// A resolution as a 16-bit numerator of grid points per metre and a decimal exponent.
std::pair<int, int> resolutionField(int dpi)
{
    // A dpi below 1 is treated as 1, so the numerator is never zero.
    std::int64_t perMetre = CodecIo::pixelsPerMetreFromDpi(std::max(dpi, 1));
    int exponent = 0;
    // Divides by ten with rounding until the value fits 16 bits, counting the exponent; e.g.
    // 100000 becomes 10000 with exponent 1.
    while (perMetre > 65535) {
        perMetre = (perMetre + 5) / 10;
        ++exponent;
    }
    return {int(perMetre), exponent};
}

} // namespace

QByteArrayView codestreamOf(QByteArrayView jp2)
{
    const std::optional<Box> box = findBox(jp2, "jp2c");
    return box ? box->content : QByteArrayView();
}

std::optional<CodestreamHeader> readCodestreamHeader(QByteArrayView codestream)
{
    CodecIo::Reader in(codestream);
    // The stream must open with SOC (0xff4f) followed at once by SIZ (0xff51); every read below is
    // sequential, so field order matters.
    if (in.u16be() != 0xff4f || in.u16be() != 0xff51)
        return std::nullopt;
    CodestreamHeader h;
    const int sizLength = in.u16be();
    in.u16be(); // capabilities
    const std::uint32_t xSize = in.u32be();
    const std::uint32_t ySize = in.u32be();
    const std::uint32_t xOffset = in.u32be();
    const std::uint32_t yOffset = in.u32be();
    const std::uint32_t tileWidth = in.u32be();
    const std::uint32_t tileHeight = in.u32be();
    const std::uint32_t tileX = in.u32be();
    const std::uint32_t tileY = in.u32be();
    h.components = in.u16be();
    // The low seven bits of the first component's Ssiz hold precision minus one; the sign bit is
    // dropped.
    h.precision = (in.u8() & 0x7f) + 1;
    // Any short read, an empty image area, or a tile grid origin past the image origin rejects the
    // header.
    if (!in.ok() || xSize <= xOffset || ySize <= yOffset || tileWidth == 0 || tileHeight == 0 || tileX > xOffset
        || tileY > yOffset)
        return std::nullopt;
    // Reference grid size minus image offset, e.g. xSize 1024 and xOffset 24 give width 1000.
    h.width = xSize - xOffset;
    h.height = ySize - yOffset;
    // Ceiling division over the tile grid: xSize 1000, tileX 0 and tileWidth 256 give 4 tiles
    // across.
    h.tilesAcross = std::uint32_t((std::uint64_t(xSize) - tileX + tileWidth - 1) / tileWidth);
    h.tilesDown = std::uint32_t((std::uint64_t(ySize) - tileY + tileHeight - 1) / tileHeight);
    // Markers after SIZ up to the first tile: the COD segment tells the wavelet.
    if (!in.seek(4 + sizLength))
        return h;
    // The SIZ length counts from its own length field at byte 4, so the seek lands on the next
    // marker; each later segment length includes its own two bytes, hence the skips of length
    // minus 2.
    while (in.remaining() >= 4) {
        const int marker = in.u16be();
        const int length = in.u16be();
        if (marker == 0xff90 || length < 2) // SOT: the main header is over
            break;
        // COD needs 12 bytes to reach its transform byte: after the length come Scod, four SGcod
        // bytes, then levels, code-block width, height and style, so cod[9] is the transform,
        // where 1 means reversible 5/3.
        if (marker == 0xff52 && length >= 12) {
            const std::uint8_t *cod = in.take(length - 2);
            if (cod)
                h.reversible = cod[9] == 1;
            break;
        }
        // A failed skip means a truncated segment; the header gathered so far is returned.
        if (!in.skip(length - 2))
            break;
    }
    return h;
}

std::pair<int, int> resolution(QByteArrayView jp2)
{
    // res is a super box nested inside jp2h, so it is searched within the header box's content.
    const std::optional<Box> header = findBox(jp2, "jp2h");
    const std::optional<Box> res = header ? findBox(header->content, "res ") : std::nullopt;
    if (!res)
        return {0, 0};
    // Capture resolution wins; the display one is used only when the capture box is missing,
    // shorter than ten bytes, or yields a zero.
    for (const char *type : {"resc", "resd"}) {
        const std::optional<Box> box = findBox(res->content, type);
        if (!box || box->content.size() < 10)
            continue;
        CodecIo::Reader in(box->content);
        // Vertical comes before horizontal: four 16-bit numerators and denominators, then two
        // signed 8-bit exponents, ten bytes in all.
        const std::uint32_t vn = in.u16be(), vd = in.u16be(), hn = in.u16be(), hd = in.u16be();
        const int ve = std::int8_t(in.u8()), he = std::int8_t(in.u8());
        const int x = dpiOf(hn, hd, he);
        const int y = dpiOf(vn, vd, ve);
        if (x > 0 && y > 0)
            return {x, y};
    }
    return {0, 0};
}

bool addResolution(QByteArray &jp2, int dpiX, int dpiY)
{
    const std::optional<Box> header = findBox(jp2, "jp2h");
    if (!header)
        return false;
    const qsizetype headerStart = header->start;
    // Position of jp2h's content within jp2; header->start is relative to jp2 too, because the
    // search began at the file's start.
    const qsizetype contentStart = header->content.data() - jp2.constData();
    if (contentStart - headerStart != 8)
        return false; // an extended length, which OpenJPEG does not write
    // Our own box: a 'res ' super box holding one 'resc' box: vertical then horizontal
    // numerator and denominator, then the two decimal exponents.
    const auto [vertical, verticalExponent] = resolutionField(dpiY);
    const auto [horizontal, horizontalExponent] = resolutionField(dpiX);
    // Lengths 0x1a (26) for the res super box and 0x12 (18) for resc: 8-byte headers plus ten
    // field bytes.
    QByteArray res(QByteArrayView("\0\0\0\x1a" "res " "\0\0\0\x12" "resc", 16).toByteArray());
    for (const int value : {vertical, 1, horizontal, 1})
        res.append(char(value >> 8)).append(char(value & 0xff));
    res.append(char(verticalExponent)).append(char(horizontalExponent));
    // Appended at the end of jp2h's content, so only the bytes after it move.
    jp2.insert(contentStart + header->content.size(), res);
    // New jp2h length: old content plus its 8-byte header plus the 26 added bytes, written
    // big-endian over the old length.
    const std::uint32_t length = std::uint32_t(header->content.size() + 8 + res.size());
    for (int i = 0; i < 4; ++i)
        jp2[headerStart + i] = char(length >> (24 - 8 * i));
    return true;
}

} // namespace Jpeg2000Boxes
