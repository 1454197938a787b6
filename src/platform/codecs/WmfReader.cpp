/*
 * Recognises, describes and decodes Windows metafiles into opaque RGB pictures. readHeader parses
 * an optional placeable prefix and the standard header that follows it. decode then picks the
 * picture's size from the placeable bounds, from the first window that scanFraming finds in the
 * records, or by playing the records once through a measuring WmfPlayer onto a 1×1 probe. The
 * chosen window and viewport origin go into a WmfPlayer::Setup, and the records are played a
 * second time onto a white picture of that size. Every size passes through fitted, which caps the
 * longer side at MaxSide.
 */
#include "platform/codecs/WmfReader.h"

#include "platform/codecs/CodecIo.h"
#include "platform/codecs/WmfPlayer.h"

#include <cmath>

namespace WmfReader {

namespace {

// The first little-endian 32-bit word of a placeable metafile; when it is present, PlaceableSize
// bytes come before the standard header of HeaderSize bytes.
constexpr std::uint32_t PlaceableKey = 0x9ac6cdd7;
constexpr int PlaceableSize = 22;
constexpr int HeaderSize = 18;
// Metafiles are drawn at 96 dots per inch; the longer side never exceeds this many pixels.
constexpr double MaxSide = 65535;

struct Header {
    bool placeable = false;
    QRectF bounds; // placeable bounding box, in logical units
    int unitsPerInch = 0;
    int objects = 0;
    // Offset of the first record: 18 for a plain metafile, or 40 after a placeable prefix.
    qsizetype recordsStart = 0;
};

Result<Header> readHeader(QByteArrayView bytes)
{
    CodecIo::Reader in(bytes);
    Header h;
    if (in.u32le() == PlaceableKey) {
        h.placeable = true;
        in.u16le(); // handle
        const int left = in.i16le(), top = in.i16le(), right = in.i16le(), bottom = in.i16le();
        h.unitsPerInch = in.u16le();
        // normalized() keeps the width and height positive when a box is given right to left or
        // bottom to top.
        h.bounds = QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
        in.skip(6); // reserved, checksum
    } else {
        // Without the key, this rewinds so the four bytes just read are read again as the type and
        // header size.
        in.seek(0);
    }
    const int type = in.u16le();
    const int headerWords = in.u16le();
    const int version = in.u16le();
    in.u32le(); // size in words
    h.objects = in.u16le();
    in.u32le(); // largest record
    in.u16le(); // unused
    // Every field is read first and checked once here, so a short file fails with the truncation
    // error rather than a format error.
    if (!in.ok())
        return Error{QStringLiteral("metafile header is truncated")};
    // The header size counts 16-bit words, and 9 words is the 18-byte header.
    if ((type != 1 && type != 2) || headerWords != 9 || (version != 0x0100 && version != 0x0300))
        return Error{QStringLiteral("not a Windows metafile")};
    h.recordsStart = in.position();
    return h;
}

// Limits a size in pixels to the longest side we draw, keeping its proportions.
QSize fitted(double width, double height)
{
    // Example: 131070 × 1000 gives a scale of 0.5 and so 65535 × 500. A side that rounds to 0
    // still becomes 1.
    const double scale = std::min(1.0, MaxSide / std::max(width, height));
    return QSize(std::max(1, int(std::lround(width * scale))), std::max(1, int(std::lround(height * scale))));
}

// The first window a metafile sets and whether its mapping scales the window to the picture.
struct Framing {
    QPointF origin;
    QPointF extent;
    bool scalable = false;
};

// Walks the records without playing them. Each record starts with a 32-bit size in 16-bit words
// and then a 16-bit function number. The walk stops at a record under 3 words, one that runs past
// the end, or function 0. Only the first SetWindowOrg and SetWindowExt count, while the map mode
// keeps the last value seen.
Framing scanFraming(QByteArrayView records)
{
    Framing framing;
    bool haveOrigin = false;
    bool haveExtent = false;
    const auto *data = reinterpret_cast<const std::uint8_t *>(records.data());
    for (std::int64_t pos = 0; records.size() - pos >= 6;) {
        const std::uint32_t words = CodecIo::peekU32le(data + pos);
        const int function = CodecIo::peekU16le(data + pos + 4);
        if (words < 3 || std::int64_t(words) * 2 > records.size() - pos || function == 0)
            break;
        const std::uint8_t *params = data + pos + 6;
        if (function == 0x0103 && words >= 4) { // SetMapMode
            const int mode = CodecIo::peekU16le(params);
            framing.scalable = mode == 7 || mode == 8;
        } else if ((function == 0x020b || function == 0x020c) && words >= 5) { // SetWindowOrg, Ext
            // The parameters are stored y first, then x, as signed 16-bit values.
            const QPointF point(std::int16_t(CodecIo::peekU16le(params + 2)), std::int16_t(CodecIo::peekU16le(params)));
            if (function == 0x020b && !haveOrigin) {
                framing.origin = point;
                haveOrigin = true;
            } else if (function == 0x020c && !haveExtent) {
                framing.extent = point;
                haveExtent = true;
            }
        }
        // Because words is at least 3, each step advances at least 6 bytes, so the loop always
        // ends.
        pos += std::int64_t(words) * 2;
    }
    return framing;
}

} // namespace

bool sniff(QByteArrayView bytes)
{
    if (bytes.size() < HeaderSize)
        return false;
    const auto *p = reinterpret_cast<const std::uint8_t *>(bytes.data());
    // A placeable file only needs 40 bytes here; the standard header behind the prefix is left for
    // readHeader to check.
    if (CodecIo::peekU32le(p) == PlaceableKey)
        return bytes.size() >= PlaceableSize + HeaderSize;
    const int type = CodecIo::peekU16le(p);
    const int version = CodecIo::peekU16le(p + 4);
    return (type == 1 || type == 2) && CodecIo::peekU16le(p + 2) == 9 && (version == 0x0100 || version == 0x0300);
}

Result<LoadedPicture> decode(QByteArrayView bytes)
{
    Result<Header> parsed = readHeader(bytes);
    if (!parsed.ok())
        return parsed.error();
    const Header &h = *parsed;
    const QByteArrayView records = bytes.sliced(h.recordsStart);

    // A placeable metafile says how large it is: its bounding box at so many units per inch.
    // Others that set a window in an anisotropic mapping are drawn at one logical unit per pixel
    // of that window. The rest are measured by drawing them once without a picture.
    QSize size;
    WmfPlayer::Setup setup;
    setup.objects = h.objects;
    const Framing framing = scanFraming(records);
    // Example: bounds of 2880 × 1440 at 1440 units per inch give 192 × 96 pixels. A units-per-inch
    // of 0 falls back to 1440.
    if (h.placeable && h.bounds.width() > 0 && h.bounds.height() > 0) {
        const int perInch = h.unitsPerInch > 0 ? h.unitsPerInch : 1440;
        size = fitted(h.bounds.width() * 96.0 / perInch, h.bounds.height() * 96.0 / perInch);
        setup.window = h.bounds;
    } else if (framing.scalable && framing.extent.x() != 0 && framing.extent.y() != 0) {
        // The extent may be negative. The size uses its magnitude, while the window keeps the
        // signs as the records give them.
        size = fitted(std::abs(framing.extent.x()), std::abs(framing.extent.y()));
        setup.window = QRectF(framing.origin.x(), framing.origin.y(), framing.extent.x(), framing.extent.y());
    } else {
        // Playing in MM_TEXT with a unit window makes drawnBounds come out in logical units. If
        // this play fails, the decode fails too.
        QImage probe(1, 1, QImage::Format_RGB32);
        WmfPlayer::Setup measuring = setup;
        measuring.mapMode = 1; // MM_TEXT, the starting mapping of a device
        measuring.window = QRectF(0, 0, 1, 1);
        measuring.measuring = true;
        WmfPlayer measure(probe, measuring);
        if (Status status = measure.play(records); !status.ok())
            return status.error();
        const QRectF drawn = measure.drawnBounds();
        if (!drawn.isValid() || drawn.width() < 1 || drawn.height() < 1)
            return Error{QStringLiteral("metafile draws nothing")};
        size = fitted(drawn.width(), drawn.height());
        setup.mapMode = 1;
        setup.window = QRectF(0, 0, 1, 1);
        // Shifting by the drawn top left puts the drawing at the picture's origin. Example: a
        // drawing from (-50, 20) to (150, 120) gives 200 × 100 pixels and an origin of (50, -20).
        setup.viewportOrigin = -drawn.topLeft();
    }
    if (!Picture::sizeAllowed(size.width(), size.height()))
        return Error{QStringLiteral("metafile of %1 × %2 pixels is too large").arg(size.width()).arg(size.height())};

    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        return Error{QStringLiteral("not enough memory for the picture")};
    // Areas that no record paints stay white.
    image.fill(Qt::white);
    WmfPlayer player(image, setup);
    if (Status status = player.play(records); !status.ok())
        return status.error();
    LoadedPicture loaded;
    loaded.picture = Picture(image);
    loaded.params.bitsPerSample = 8;
    loaded.params.samplesPerPixel = 3;
    return loaded;
}

QString describe(QByteArrayView bytes)
{
    const QString name = QStringLiteral("Windows Metafile (WMF)");
    Result<Header> h = readHeader(bytes);
    // If the header does not parse, only the bare format name is returned.
    if (!h.ok())
        return name;
    if (h->placeable)
        return QStringLiteral("%1 - placeable vector drawing, %2 units per inch").arg(name).arg(h->unitsPerInch);
    return QStringLiteral("%1 - vector drawing").arg(name);
}

} // namespace WmfReader
