/*
 * Plays Windows metafile records onto a QImage through a QPainter. play walks the record stream,
 * checks each record's declared word count against the bytes left, and hands its parameter words
 * to record, which dispatches on the function number. Records change a State (mapping, pen, brush,
 * font, clip, colours, current position) that SaveDc and RestoreDc push and pop; created objects
 * sit in numbered slots until selected or deleted. Each drawing step charges work through
 * chargeWork, and play stops with an error once the total passes the limit set in the constructor.
 * updateTransform must run after any window or viewport change, because map and deviceLength read
 * the transform it builds.
 */
#include "platform/codecs/WmfPlayer.h"

#include "platform/codecs/BmpDib.h"
#include "platform/codecs/CodecIo.h"
#include "platform/codecs/WmfText.h"

#include <QFontMetricsF>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>
#include <utility>

namespace {

// Record functions (the low byte names the record, the high byte is its usual size).
enum Function : int {
    SaveDc = 0x001e,
    RealizePalette = 0x0035,
    SetPaletteEntries = 0x0037,
    CreatePalette = 0x00f7,
    SetBkMode = 0x0102,
    SetMapMode = 0x0103,
    SetRop2 = 0x0104,
    SetPolyFillMode = 0x0106,
    RestoreDc = 0x0127,
    InvertRegion = 0x012a,
    PaintRegion = 0x012b,
    SelectClipRegion = 0x012c,
    SelectObject = 0x012d,
    SetTextAlign = 0x012e,
    DibCreatePatternBrush = 0x0142,
    DeleteObject = 0x01f0,
    CreatePatternBrush = 0x01f9,
    SetBkColor = 0x0201,
    SetTextColor = 0x0209,
    SetWindowOrg = 0x020b,
    SetWindowExt = 0x020c,
    SetViewportOrg = 0x020d,
    SetViewportExt = 0x020e,
    OffsetWindowOrg = 0x020f,
    OffsetViewportOrg = 0x0211,
    LineTo = 0x0213,
    MoveTo = 0x0214,
    OffsetClipRegion = 0x0220,
    FillRegion = 0x0228,
    CreatePenIndirect = 0x02fa,
    CreateFontIndirect = 0x02fb,
    CreateBrushIndirect = 0x02fc,
    Polygon = 0x0324,
    Polyline = 0x0325,
    ScaleWindowExt = 0x0410,
    ScaleViewportExt = 0x0412,
    ExcludeClipRect = 0x0415,
    IntersectClipRect = 0x0416,
    Ellipse = 0x0418,
    Rectangle = 0x041b,
    SetPixel = 0x041f,
    FrameRegion = 0x0429,
    TextOut = 0x0521,
    PolyPolygon = 0x0538,
    RoundRect = 0x061c,
    PatBlt = 0x061d,
    Arc = 0x0817,
    Pie = 0x081a,
    Chord = 0x0830,
    DibBitBlt = 0x0940,
    ExtTextOut = 0x0a32,
    DibStretchBlt = 0x0b41,
    SetDibToDev = 0x0d33,
    StretchDib = 0x0f43,
    CreateRegion = 0x06ff,
};

// Raster operations we treat specially; every other one draws like SRCCOPY.
constexpr std::uint32_t SrcCopy = 0x00cc0020;
constexpr std::uint32_t SrcPaint = 0x00ee0086;
constexpr std::uint32_t SrcAnd = 0x008800c6;
constexpr std::uint32_t SrcInvert = 0x00660046;
constexpr std::uint32_t NotSrcCopy = 0x00330008;
constexpr std::uint32_t PatCopy = 0x00f00021;
constexpr std::uint32_t PatInvert = 0x005a0049;
constexpr std::uint32_t DstInvert = 0x00550009;
constexpr std::uint32_t Blackness = 0x00000042;
constexpr std::uint32_t Whiteness = 0x00ff0062;

// Text-alignment bit that makes TextOut and ExtTextOut start at the current position instead of
// the record's point, and advance that position afterwards.
constexpr int TaUpdateCp = 1;
// ExtTextOut option bits: EtoOpaque fills the record's box with the background colour and
// EtoClipped clips the text to it; either bit makes the record carry that box.
constexpr int EtoOpaque = 2;
constexpr int EtoClipped = 4;
// Caps on SaveDc depth and on rectangles decoded per CreateRegion; saves past the first cap are
// ignored, and a region with more rectangles falls back to its bounding box.
constexpr std::size_t MaxSavedStates = 1024;
constexpr int MaxRegionRects = 2000;
// Work charged per rectangle of a clip region each time the clip changes: about what filling
// that many pixels costs.
constexpr double RegionRectCost = 64;

// A colour reference holds red in the low byte, then green, then blue; for example 0x0000ff00
// gives (0, 255, 0).
QColor colourOf(std::uint32_t ref)
{
    // Palette indices (high byte 1) cannot be resolved without the palette; they show black.
    if ((ref >> 24) == 1)
        return Qt::black;
    return QColor(int(ref & 0xff), int((ref >> 8) & 0xff), int((ref >> 16) & 0xff));
}

// Whether a raster operation reads the source bitmap; drawBitmap sends the five that do not to
// patternBlt without decoding the DIB.
bool sourceUsingRop(std::uint32_t rop)
{
    return rop != PatCopy && rop != PatInvert && rop != DstInvert && rop != Blackness && rop != Whiteness;
}

} // namespace

// The parameter words of one record, read in order with bounds checks. A read past the end
// returns 0 and marks the parameters bad, so a record can check once.
class WmfPlayer::Params {
public:
    // `data` points at the first parameter word, just after the six-byte record header, and
    // `words` is the record's size minus those three header words.
    Params(const std::uint8_t *data, std::size_t words) : m_data(data), m_words(words) {}
    bool ok() const { return m_ok; }
    std::size_t remaining() const { return m_words - m_pos; }
    // Words are 16-bit little-endian; the signed form reinterprets the same bits, so 0xffff reads
    // as -1.
    std::int16_t s() { return std::int16_t(u()); }
    std::uint16_t u()
    {
        if (m_pos >= m_words) {
            m_ok = false;
            return 0;
        }
        return CodecIo::peekU16le(m_data + 2 * m_pos++);
    }
    // Two words, low word first; if a read runs past the end its half is 0 and ok() turns false.
    std::uint32_t u32()
    {
        const std::uint32_t low = u();
        return low | (std::uint32_t(u()) << 16);
    }
    QColor colour() { return colourOf(u32()); }
    // `count` bytes, then the padding to the next word.
    QByteArrayView bytes(std::size_t count)
    {
        // Rounding up keeps the cursor on a word boundary: a 5-byte string consumes 3 words while
        // the view still covers exactly 5 bytes.
        const std::size_t words = (count + 1) / 2;
        // Unlike u(), a short read consumes nothing and yields an empty view, leaving ok() false
        // for the caller.
        if (words > remaining()) {
            m_ok = false;
            return {};
        }
        QByteArrayView view(reinterpret_cast<const char *>(m_data + 2 * m_pos), qsizetype(count));
        m_pos += words;
        return view;
    }
    // All remaining words as bytes, used for trailing DIB data and face names; nothing is left to
    // read afterwards.
    QByteArrayView rest() { return bytes(2 * remaining()); }

private:
    const std::uint8_t *m_data;
    std::size_t m_words;
    std::size_t m_pos = 0;
    bool m_ok = true;
};

WmfPlayer::WmfPlayer(QImage &target, const Setup &setup)
    : m_target(target)
    , m_painter(&target)
    , m_objects(std::size_t(std::max(setup.objects, 0)))
    , m_measuring(setup.measuring)
{
    m_state.mapMode = setup.mapMode;
    m_state.windowOrigin = setup.window.topLeft();
    // The window starts as the setup's window and the viewport as the whole image, so the
    // anisotropic branch of updateTransform maps one onto the other.
    m_state.windowExtent = QPointF(setup.window.width(), setup.window.height());
    m_state.viewportOrigin = setup.viewportOrigin;
    m_state.viewportExtent = QPointF(target.width(), target.height());
    // Metafiles draw a limited amount: a few dozen times the picture's area plus room for many
    // small shapes. Beyond that a file is hostile or broken, and playing on would only hang.
    m_workLimit = 64.0 * target.width() * target.height() + 1e8;
    // Shapes keep hard pixel edges; only text is smoothed.
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setRenderHint(QPainter::TextAntialiasing, true);
    // map depends on this transform, so it must exist before the first record draws.
    updateTransform();
}

Status WmfPlayer::play(QByteArrayView records)
{
    const auto *data = reinterpret_cast<const std::uint8_t *>(records.data());
    const std::int64_t size = records.size();
    std::int64_t pos = 0;
    // Each record starts with a 32-bit size in words and a 16-bit function; fewer than six bytes
    // left ends the loop without error.
    while (size - pos >= 6) {
        const std::uint32_t words = CodecIo::peekU32le(data + pos);
        const int function = CodecIo::peekU16le(data + pos + 4);
        // The size counts the three header words, so anything under 3 cannot hold the header and
        // would make words - 3 wrap around.
        if (words < 3)
            return Error{QStringLiteral("metafile record is shorter than its header")};
        // The product is taken in 64 bits so a size near 2^32 words cannot overflow; for example
        // words = 10 needs 20 bytes from pos.
        if (std::int64_t(words) * 2 > size - pos)
            return Error{QStringLiteral("metafile record runs past the end of the file")};
        // A zero function ends playback successfully, ignoring any bytes after it.
        if (function == 0)
            break; // end of the metafile
        Params params(data + pos + 6, words - 3);
        // record reports nothing back: bad parameters only skip that record, and only the work
        // budget stops playback.
        record(function, params, words);
        if (m_overBudget)
            return Error{QStringLiteral("metafile is too complex to draw")};
        // Advances by the declared size whatever the record consumed, so short or partial
        // parameter reads never shift the stream.
        pos += std::int64_t(words) * 2;
    }
    m_painter.end();
    return {};
}

void WmfPlayer::updateTransform()
{
    double sx = 1;
    double sy = 1;
    const State &s = m_state;
    switch (s.mapMode) {
    case 1: // MM_TEXT: one logical unit per pixel
        break;
    // The fixed metric modes use 96 pixels per inch and flip y so logical y grows upward;
    // MM_LOMETRIC units are 0.1 mm, so sx = 96/254 ≈ 0.378 pixel per unit.
    case 2: sx = 96.0 / 254; sy = -sx; break;      // MM_LOMETRIC
    case 3: sx = 96.0 / 2540; sy = -sx; break;     // MM_HIMETRIC
    case 4: sx = 96.0 / 100; sy = -sx; break;      // MM_LOENGLISH
    case 5: sx = 96.0 / 1000; sy = -sx; break;     // MM_HIENGLISH
    case 6: sx = 96.0 / 1440; sy = -sx; break;     // MM_TWIPS
    default: {                                     // MM_ISOTROPIC, MM_ANISOTROPIC
        // While measuring, the viewport equals the window's absolute size, giving a scale of ±1 so
        // drawn bounds come out in logical units.
        const QPointF viewport = m_measuring ? QPointF(std::abs(s.windowExtent.x()), std::abs(s.windowExtent.y()))
                                             : s.viewportExtent;
        // A zero extent would divide by zero, so that axis falls back to scale 1.
        sx = s.windowExtent.x() != 0 ? viewport.x() / s.windowExtent.x() : 1;
        sy = s.windowExtent.y() != 0 ? viewport.y() / s.windowExtent.y() : 1;
        // Mode 7 keeps the aspect ratio by using the smaller magnitude on both axes with each sign
        // kept: sx = 2, sy = -0.5 become 0.5 and -0.5.
        if (s.mapMode == 7) {
            const double m = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
        break;
    }
    }
    // The translation puts the window origin on the viewport origin: device = viewportOrigin +
    // logical × scale - windowOrigin × scale.
    const double dx = s.viewportOrigin.x() - s.windowOrigin.x() * sx;
    const double dy = s.viewportOrigin.y() - s.windowOrigin.y() * sy;
    // A degenerate or non-finite mapping becomes the identity, so coordinates never turn into NaN
    // or collapse to one point.
    if (!std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(dx) || !std::isfinite(dy) || sx == 0 || sy == 0)
        m_transform = QTransform();
    else
        m_transform = QTransform(sx, 0, 0, sy, dx, dy);
}

QRectF WmfPlayer::mapRect(double left, double top, double right, double bottom) const
{
    // Normalizing accepts either corner order, including the y flip of the metric modes.
    return QRectF(map(left, top), map(right, bottom)).normalized();
}

double WmfPlayer::deviceLength(double logical) const
{
    // Lengths such as pen widths and text advances use only the x scale, so under anisotropic
    // mapping they ignore the y scale.
    return std::abs(logical * m_transform.m11());
}

void WmfPlayer::applyClip()
{
    // The clip is kept in device coordinates, mapped through the transform in force when it was
    // set.
    if (m_state.clip) {
        // Working on a clip region costs in proportion to its rectangles: without a charge,
        // thousands of small exclusions keep the player busy for minutes.
        m_work += 1 + RegionRectCost * double(m_state.clip->rectCount());
        // Going over budget only sets the flag; play checks it after the record and stops.
        if (m_work > m_workLimit)
            m_overBudget = true;
        m_painter.setClipRegion(*m_state.clip);
    } else {
        m_painter.setClipping(false);
    }
}

bool WmfPlayer::chargeWork(const QRectF &deviceBounds)
{
    // m_drawn grows with every valid, finite bound, including parts off the target and draws that
    // are then suppressed.
    if (deviceBounds.isValid() && std::isfinite(deviceBounds.width()) && std::isfinite(deviceBounds.height()))
        m_drawn = m_drawn.isValid() ? m_drawn.united(deviceBounds) : deviceBounds;
    const QRectF visible = deviceBounds.intersected(QRectF(m_target.rect()));
    // Only the on-target area is charged, plus 1 per call so empty or off-screen draws still cost:
    // a visible 10 × 20 rectangle adds 201.
    m_work += 1 + (visible.isValid() ? visible.width() * visible.height() : 0);
    if (m_work > m_workLimit)
        m_overBudget = true;
    // Under R2_NOP the work is still charged but the caller paints nothing.
    return !m_overBudget && !m_state.drawNothing;
}

void WmfPlayer::addObject(Object object)
{
    // A new object takes the lowest free slot; writers that undercount their objects get more.
    for (auto &slot : m_objects) {
        if (!slot) {
            slot = std::move(object);
            return;
        }
    }
    // The table stops at 65535 slots, the range of a 16-bit index; past that, with no free slot,
    // the object is not stored.
    if (m_objects.size() < 65535)
        m_objects.push_back(std::move(object));
}

void WmfPlayer::selectObject(int index)
{
    // Out-of-range, empty or deleted slots are ignored, leaving the current selection unchanged.
    if (index < 0 || std::size_t(index) >= m_objects.size() || !m_objects[std::size_t(index)])
        return;
    const Object &object = *m_objects[std::size_t(index)];
    // Selection copies the object into the state, so deleting its slot later does not change what
    // is drawn; a placeholder changes nothing.
    if (const auto *pen = std::get_if<PenObject>(&object))
        m_state.pen = *pen;
    else if (const auto *brush = std::get_if<BrushObject>(&object))
        m_state.brush = *brush;
    else if (const auto *font = std::get_if<FontObject>(&object))
        m_state.font = *font;
    else if (const auto *region = std::get_if<RegionObject>(&object)) {
        // The region is stored in logical units and mapped with the transform current at
        // selection; later mapping changes do not move it.
        m_state.clip = m_transform.map(region->region);
        applyClip();
    }
}

void WmfPlayer::deleteObject(int index)
{
    // A freed slot becomes the lowest free one, so the next created object reuses its index.
    if (index >= 0 && std::size_t(index) < m_objects.size())
        m_objects[std::size_t(index)].reset();
}

void WmfPlayer::setUpPainter(bool fill, bool stroke)
{
    const PenObject &p = m_state.pen;
    // The low nibble is the line style: 5 means no pen, 0 to 4 index the table below, and other
    // values draw solid.
    const int style = p.style & 0x0f;
    if (!stroke || style == 5) {
        m_painter.setPen(Qt::NoPen);
    } else {
        const double width = deviceLength(p.width);
        // Widths under 1.5 device pixels become Qt's cosmetic width 0, one pixel wide at any
        // scale.
        QPen pen(p.colour, width < 1.5 ? 0 : width);
        static constexpr Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                                  Qt::DashDotDotLine};
        pen.setStyle(style < 5 ? styles[style] : Qt::SolidLine);
        // Cap bits 0x100 and 0x200 choose square and flat caps, anything else round; join bits
        // 0x1000 and 0x2000 choose bevel and miter the same way.
        const int cap = p.style & 0x0f00;
        pen.setCapStyle(cap == 0x100 ? Qt::SquareCap : cap == 0x200 ? Qt::FlatCap : Qt::RoundCap);
        const int join = p.style & 0xf000;
        pen.setJoinStyle(join == 0x1000 ? Qt::BevelJoin : join == 0x2000 ? Qt::MiterJoin : Qt::RoundJoin);
        m_painter.setPen(pen);
    }
    const BrushObject &b = m_state.brush;
    // Brush style 1 draws no fill, style 2 is a hatch whose index picks one of six patterns
    // (out-of-range indices fill solid), and for other styles a decoded pattern image wins over
    // the colour.
    if (!fill || b.style == 1) {
        m_painter.setBrush(Qt::NoBrush);
    } else if (b.style == 2) {
        static constexpr Qt::BrushStyle hatches[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                                     Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        m_painter.setBrush(QBrush(b.colour, b.hatch >= 0 && b.hatch < 6 ? hatches[b.hatch] : Qt::SolidPattern));
    } else if (!b.pattern.isNull()) {
        m_painter.setBrush(QBrush(b.pattern));
    } else {
        m_painter.setBrush(b.colour);
    }
    // Gaps in dashed lines and hatches show the background colour in opaque mode.
    m_painter.setBackgroundMode(m_state.opaqueBackground ? Qt::OpaqueMode : Qt::TransparentMode);
    m_painter.setBackground(m_state.backgroundColour);
    // Resets composition in case an earlier raster operation left it changed.
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void WmfPlayer::drawPath(const QPainterPath &path, bool fill, bool stroke)
{
    // The bounds are widened by the pen's device width plus two pixels so the stroke is counted: a
    // 3-pixel pen around a 10 × 10 path charges a 20 × 20 box.
    const double margin = deviceLength(m_state.pen.width) + 2;
    if (!chargeWork(path.boundingRect().adjusted(-margin, -margin, margin, margin)))
        return;
    setUpPainter(fill, stroke);
    m_painter.drawPath(path);
}

QRectF WmfPlayer::arcRect(Params &p, QPointF &start, QPointF &end)
{
    // The words come in the record's order: end point y and x, start point y and x, then bottom,
    // right, top and left.
    const double yEnd = p.s(), xEnd = p.s(), yStart = p.s(), xStart = p.s();
    const double bottom = p.s(), right = p.s(), top = p.s(), left = p.s();
    start = map(xStart, yStart);
    end = map(xEnd, yEnd);
    return mapRect(left, top, right, bottom);
}

void WmfPlayer::patternBlt(const QRectF &dest, std::uint32_t rop)
{
    if (!chargeWork(dest))
        return;
    m_painter.setPen(Qt::NoPen);
    // Blackness and whiteness ignore the brush, DstInvert inverts the pixels under dest, and
    // PatCopy with every other operation fills with the current brush, PatInvert XOR-ing it in.
    switch (rop) {
    case Blackness:
        m_painter.fillRect(dest, Qt::black);
        break;
    case Whiteness:
        m_painter.fillRect(dest, Qt::white);
        break;
    case DstInvert:
        // This raster operation ignores the fill colour, so any colour inverts the destination.
        m_painter.setCompositionMode(QPainter::RasterOp_NotDestination);
        m_painter.fillRect(dest, Qt::black);
        m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        break;
    default:
        setUpPainter(true, false);
        if (rop == PatInvert)
            m_painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        // A hollow brush fills nothing, so the fill is skipped.
        if (m_painter.brush().style() != Qt::NoBrush)
            m_painter.fillRect(dest, m_painter.brush());
        m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        break;
    }
}

void WmfPlayer::drawBitmap(QByteArrayView dib, const QRectF &source, bool sourceBottomUp, const QRectF &dest,
                           std::uint32_t rop)
{
    // Operations that ignore the source never decode the bitmap.
    if (!sourceUsingRop(rop)) {
        patternBlt(dest.normalized(), rop);
        return;
    }
    // Only the header is read first, so the bitmap's size can be charged before the costly decode.
    Result<BmpDib::Header> header = BmpDib::readHeader(dib, BmpDib::Purpose::Metafile);
    if (!header.ok() || !chargeWork(dest.normalized()) || !chargeWork(QRectF(0, 0, 1, 1)))
        return;
    // Decoding costs as much as drawing the bitmap's own pixels.
    m_work += double(header->width) * double(header->height);
    if (m_work > m_workLimit) {
        m_overBudget = true;
        return;
    }
    Result<BmpDib::Dib> decoded = BmpDib::decode(dib, -1, BmpDib::Purpose::Metafile);
    if (!decoded.ok())
        return;
    QImage image = decoded->image;
    QRectF src = source;
    // A zero-size source means the whole bitmap.
    if (src.width() == 0 || src.height() == 0)
        src = QRectF(image.rect());
    // DIB coordinates of a bottom-up bitmap count rows from the bottom.
    if (sourceBottomUp && !header->topDown)
        src.moveTop(image.height() - src.top() - src.height());
    // A negative width or height on one side mirrors that axis; negatives on both sides cancel
    // out.
    bool mirrorX = (dest.width() < 0) != (src.width() < 0);
    bool mirrorY = (dest.height() < 0) != (src.height() < 0);
    src = src.normalized();
    QRectF target = dest.normalized();
    if (mirrorX || mirrorY) {
        // Only the part of the source inside the bitmap is copied, and the destination shrinks
        // with it, as when drawing unmirrored: a record may name a source of 32767 × 32767.
        const QRectF inside = src.intersected(QRectF(image.rect()));
        if (inside.isEmpty())
            return;
        double left = (inside.left() - src.left()) / src.width();
        double right = (inside.right() - src.left()) / src.width();
        double top = (inside.top() - src.top()) / src.height();
        double bottom = (inside.bottom() - src.top()) / src.height();
        if (mirrorX)
            std::tie(left, right) = std::pair(1 - right, 1 - left);
        if (mirrorY)
            std::tie(top, bottom) = std::pair(1 - bottom, 1 - top);
        target = QRectF(target.left() + left * target.width(), target.top() + top * target.height(),
                        (right - left) * target.width(), (bottom - top) * target.height());
        // Mirroring a copy of only the inside part keeps the mirrored image no larger than the
        // bitmap.
        image = image.copy(inside.toAlignedRect()).mirrored(mirrorX, mirrorY);
        src = QRectF(image.rect());
    }
    switch (rop) {
    case SrcPaint: m_painter.setCompositionMode(QPainter::RasterOp_SourceOrDestination); break;
    case SrcAnd: m_painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination); break;
    case SrcInvert: m_painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
    case NotSrcCopy: m_painter.setCompositionMode(QPainter::RasterOp_NotSource); break;
    // SRCCOPY and every other source-reading operation draw with plain source-over.
    default: m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver); break;
    }
    m_painter.drawImage(target, image, src);
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void WmfPlayer::drawText(double x, double y, QByteArrayView bytes, const std::vector<int> &dx, int options,
                         const std::optional<QRectF> &box)
{
    const FontObject &f = m_state.font;
    std::vector<int> byteCounts;
    // byteCounts receives how many input bytes each decoded character came from, so per-byte
    // advances can be shared out over multi-byte characters.
    const QString text = WmfText::decode(bytes, f.charset, &byteCounts);
    const bool updateCp = m_state.textAlign & TaUpdateCp;
    // With the update bit set the record's own point is ignored.
    const QPointF reference = updateCp ? map(m_state.position.x(), m_state.position.y()) : map(x, y);

    QFont font(f.face.isEmpty() ? QStringLiteral("Sans Serif") : f.face);
    // Font height is scaled by the y factor; a zero height gets 16 pixels.
    double height = std::abs(f.height * m_transform.m22());
    if (f.height == 0)
        height = 16;
    font.setPixelSize(std::max(1, int(std::lround(height))));
    if (f.height > 0) {
        // A positive height is the character cell; Qt's pixel size is the em.
        const QFontMetricsF probe(font);
        if (probe.height() > 0)
            font.setPixelSize(std::max(1, int(std::lround(height * height / probe.height()))));
    }
    // Weight 0 means the default 400; other weights are clamped into Qt's 1 to 1000 range.
    font.setWeight(QFont::Weight(std::clamp(f.weight == 0 ? 400 : f.weight, 1, 1000)));
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeOut);
    const QFontMetricsF metrics(font);

    // Advances: the record's per-byte distances when given, else the font's.
    std::vector<double> advances;
    double width = 0;
    if (!dx.empty()) {
        std::size_t byte = 0;
        // Each character's advance is the sum of its bytes' dx entries scaled by x; a two-byte
        // character with dx 8 and 0 advances 8 units.
        for (const int count : byteCounts) {
            double advance = 0;
            for (int i = 0; i < count && byte < dx.size(); ++i, ++byte)
                advance += deviceLength(dx[byte]);
            advances.push_back(advance);
            width += advance;
        }
    } else {
        width = metrics.horizontalAdvance(text);
    }

    const int align = m_state.textAlign;
    double left = 0;
    // Both bits of 6 centre the text on the reference point, bit 2 alone ends it there, and
    // otherwise it starts there.
    if ((align & 6) == 6)
        left = -width / 2;
    else if (align & 2)
        left = -width;
    // By default the top of the text sits at the reference; both bits of 24 put the baseline
    // there, and bit 8 alone puts the bottom of the descent there.
    double baseline = metrics.ascent();
    if ((align & 24) == 24)
        baseline = 0;
    else if (align & 8)
        baseline = -metrics.descent();

    QTransform placement;
    placement.translate(reference.x(), reference.y());
    // Escapement is in tenths of a degree counter-clockwise, while Qt rotates clockwise on screen,
    // so 900 turns the text to read upward.
    placement.rotate(-f.escapement / 10.0);
    const QRectF bounds = placement.mapRect(QRectF(left, baseline - metrics.ascent(), width, metrics.height()));
    // When an opaque box is painted, it is counted together with the text bounds.
    if (!chargeWork(box && (options & EtoOpaque) ? bounds.united(*box) : bounds))
        return;
    // save and restore keep the placement transform, extra clip and font from reaching later
    // shapes.
    m_painter.save();
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (box && (options & EtoOpaque))
        m_painter.fillRect(*box, m_state.backgroundColour);
    if (box && (options & EtoClipped))
        m_painter.setClipRect(*box, Qt::IntersectClip);
    m_painter.setTransform(placement);
    // In opaque background mode the text cell is filled, unless the record's opaque box already
    // painted the background.
    if (m_state.opaqueBackground && !(box && (options & EtoOpaque)))
        m_painter.fillRect(QRectF(left, baseline - metrics.ascent(), width, metrics.height()), m_state.backgroundColour);
    m_painter.setFont(font);
    m_painter.setPen(m_state.textColour);
    if (advances.empty()) {
        m_painter.drawText(QPointF(left, baseline), text);
    } else {
        double pen = left;
        // Each glyph is drawn at its own accumulated advance; only characters that have an advance
        // are drawn.
        for (int i = 0; i < text.size() && std::size_t(i) < advances.size(); ++i) {
            m_painter.drawText(QPointF(pen, baseline), QString(text[i]));
            pen += advances[std::size_t(i)];
        }
    }
    m_painter.restore();
    // The current position moves by the width converted back to logical units; with dx given that
    // is the sum of the absolute dx values.
    if (updateCp && m_transform.m11() != 0)
        m_state.position.rx() += width / std::abs(m_transform.m11());
}

void WmfPlayer::record(int function, Params &p, std::size_t words)
{
    State &s = m_state;
    switch (function) {
    case SaveDc:
        // A state is saved by value, clip and selected objects included; saves beyond the cap are
        // ignored.
        if (m_saved.size() < MaxSavedStates)
            m_saved.push_back(s);
        break;
    case RestoreDc: {
        const int n = p.s();
        // Negative: that many levels back; positive: back to the n-th saved level.
        std::size_t target = n < 0 ? (std::size_t(-n) <= m_saved.size() ? m_saved.size() - std::size_t(-n) : m_saved.size())
                                   : (n >= 1 && std::size_t(n) <= m_saved.size() ? std::size_t(n) - 1 : m_saved.size());
        if (target < m_saved.size()) {
            s = m_saved[target];
            m_saved.resize(target);
            // The restored state may carry another mapping and clip, so both are pushed to the
            // painter again.
            updateTransform();
            applyClip();
        }
        break;
    }
    case SetMapMode: {
        const int mode = p.u();
        // Values outside 1 to 8 are ignored; 7 and 8 go to the default branch of updateTransform.
        if (mode >= 1 && mode <= 8) {
            s.mapMode = mode;
            updateTransform();
        }
        break;
    }
    case SetWindowOrg: case SetWindowExt: case SetViewportOrg: case SetViewportExt:
    case OffsetWindowOrg: case OffsetViewportOrg: {
        // Points are stored y first, then x.
        const double y = p.s(), x = p.s();
        if (!p.ok())
            break;
        switch (function) {
        case SetWindowOrg: s.windowOrigin = {x, y}; break;
        // A zero extent is ignored, keeping the previous one.
        case SetWindowExt: if (x != 0 && y != 0) s.windowExtent = {x, y}; break;
        case SetViewportOrg: s.viewportOrigin = {x, y}; break;
        case SetViewportExt: if (x != 0 && y != 0) s.viewportExtent = {x, y}; break;
        case OffsetWindowOrg: s.windowOrigin += QPointF(x, y); break;
        default: s.viewportOrigin += QPointF(x, y); break;
        }
        updateTransform();
        break;
    }
    case ScaleWindowExt: case ScaleViewportExt: {
        const double yDenom = p.s(), yNum = p.s(), xDenom = p.s(), xNum = p.s();
        if (!p.ok() || xDenom == 0 || yDenom == 0 || xNum == 0 || yNum == 0)
            break;
        QPointF &ext = function == ScaleWindowExt ? s.windowExtent : s.viewportExtent;
        // For example a window extent of 1000 scaled by 3/2 becomes 1500; any zero numerator or
        // denominator skips the record.
        ext = QPointF(ext.x() * xNum / xDenom, ext.y() * yNum / yDenom);
        updateTransform();
        break;
    }
    case SetBkColor: s.backgroundColour = p.colour(); break;
    case SetTextColor: s.textColour = p.colour(); break;
    // Only mode 2 is opaque; any other value makes the background transparent.
    case SetBkMode: s.opaqueBackground = p.u() == 2; break;
    case SetPolyFillMode: s.fillRule = p.u() == 2 ? Qt::WindingFill : Qt::OddEvenFill; break;
    case SetTextAlign: s.textAlign = p.u(); break;
    case SetRop2: s.drawNothing = p.u() == 11; break; // R2_NOP; other mixes draw as copies
    case MoveTo: {
        const double y = p.s(), x = p.s();
        if (p.ok())
            s.position = {x, y};
        break;
    }
    case LineTo: {
        const double y = p.s(), x = p.s();
        if (!p.ok())
            break;
        // The line runs from the current position, which then moves to the end point even when the
        // draw is suppressed.
        QPainterPath path(map(s.position.x(), s.position.y()));
        path.lineTo(map(x, y));
        drawPath(path, false, true);
        s.position = {x, y};
        break;
    }
    case Polyline: case Polygon: {
        const int count = p.s();
        // Each point is two words, so 5 points need 10 remaining words; a shorter record is
        // skipped rather than read past its end.
        if (count < 1 || std::size_t(count) * 2 > p.remaining())
            break;
        QPolygonF points;
        points.reserve(count);
        for (int i = 0; i < count; ++i) {
            const double x = p.s(), y = p.s();
            points.append(map(x, y));
        }
        QPainterPath path;
        path.setFillRule(s.fillRule);
        path.addPolygon(points);
        if (function == Polygon)
            path.closeSubpath();
        drawPath(path, function == Polygon, true);
        break;
    }
    case PolyPolygon: {
        const int polygons = p.u();
        // Each polygon has a count word, so the count must fit in what remains; all points must
        // then fit after the counts.
        if (polygons < 1 || std::size_t(polygons) > p.remaining())
            break;
        std::vector<int> counts(static_cast<std::size_t>(polygons));
        std::size_t total = 0;
        for (int &count : counts) {
            count = p.u();
            // Counts are unsigned 16-bit, so the total cannot overflow a size_t even for 65535
            // polygons.
            total += std::size_t(count);
        }
        if (total * 2 > p.remaining())
            break;
        QPainterPath path;
        path.setFillRule(s.fillRule);
        for (const int count : counts) {
            QPolygonF points;
            for (int i = 0; i < count; ++i) {
                const double x = p.s(), y = p.s();
                points.append(map(x, y));
            }
            path.addPolygon(points);
            path.closeSubpath();
        }
        drawPath(path, true, true);
        break;
    }
    case Rectangle: case Ellipse: {
        const double bottom = p.s(), right = p.s(), top = p.s(), left = p.s();
        if (!p.ok())
            break;
        // GDI leaves out the right and bottom edges.
        const QRectF rect = mapRect(left, top, right, bottom).adjusted(0, 0, -1, -1);
        QPainterPath path;
        if (function == Rectangle)
            path.addRect(rect);
        else
            path.addEllipse(rect);
        drawPath(path, true, true);
        break;
    }
    case RoundRect: {
        const double height = p.s(), width = p.s();
        const double bottom = p.s(), right = p.s(), top = p.s(), left = p.s();
        if (!p.ok())
            break;
        QPainterPath path;
        // Corner radii are half the record's ellipse width and height, converted with the x and y
        // scales.
        path.addRoundedRect(mapRect(left, top, right, bottom).adjusted(0, 0, -1, -1), deviceLength(width) / 2,
                            std::abs(height * m_transform.m22()) / 2);
        drawPath(path, true, true);
        break;
    }
    case Arc: case Pie: case Chord: {
        QPointF start, end;
        const QRectF rect = arcRect(p, start, end);
        // mapRect normalizes, so only a zero-size box is rejected here.
        if (!p.ok() || rect.width() <= 0 || rect.height() <= 0)
            break;
        // Angles of the radial points on the ellipse, counter-clockwise on the picture.
        const QPointF c = rect.center();
        // Dividing by the box size gives the ellipse's parametric angle that arcTo expects; y is
        // negated because device y grows downward.
        auto angle = [&](const QPointF &point) {
            return std::atan2(-(point.y() - c.y()) / rect.height(), (point.x() - c.x()) / rect.width()) * 180
                   / std::numbers::pi;
        };
        const double a1 = angle(start);
        double sweep = angle(end) - a1;
        // The arc always runs counter-clockwise from start to end; equal points give a full
        // 360-degree sweep.
        while (sweep <= 0)
            sweep += 360;
        QPainterPath path;
        if (function == Pie) {
            // A pie closes through the centre; a chord closes straight between the arc's two ends.
            path.moveTo(c);
            path.arcTo(rect, a1, sweep);
            path.closeSubpath();
        } else {
            path.arcMoveTo(rect, a1);
            path.arcTo(rect, a1, sweep);
            if (function == Chord)
                path.closeSubpath();
        }
        // Arcs are only stroked; pies and chords are also filled.
        drawPath(path, function != Arc, true);
        break;
    }
    case SetPixel: {
        // The colour comes first, then y and x.
        const QColor colour = p.colour();
        const double y = p.s(), x = p.s();
        const QPointF point = map(x, y);
        if (p.ok() && chargeWork(QRectF(point, QSizeF(1, 1))))
            m_painter.fillRect(QRectF(std::floor(point.x()), std::floor(point.y()), 1, 1), colour);
        break;
    }
    case PatBlt: {
        const std::uint32_t rop = p.u32();
        // Width and height are logical and added before mapping, so negative sizes reach left or
        // up and mapRect normalizes them.
        const double height = p.s(), width = p.s(), y = p.s(), x = p.s();
        if (p.ok())
            patternBlt(mapRect(x, y, x + width, y + height), rop);
        break;
    }
    case TextOut: {
        const int count = p.s();
        if (count < 0)
            break;
        // The string is padded to a whole word before the y and x that follow it.
        const QByteArrayView text = p.bytes(std::size_t(count));
        const double y = p.s(), x = p.s();
        if (p.ok())
            drawText(x, y, text, {}, 0, std::nullopt);
        break;
    }
    case ExtTextOut: {
        const double y = p.s(), x = p.s();
        const int count = p.s();
        const int options = p.u();
        std::optional<QRectF> box;
        // The box exists only when either option bit is set, and its words sit between the options
        // and the string.
        if (options & (EtoOpaque | EtoClipped)) {
            const double left = p.s(), top = p.s(), right = p.s(), bottom = p.s();
            box = mapRect(left, top, right, bottom);
        }
        if (count < 0)
            break;
        const QByteArrayView text = p.bytes(std::size_t(count));
        std::vector<int> dx;
        // The spacing array is optional: it is read only when enough words remain for one per
        // byte.
        if (p.remaining() >= std::size_t(count)) {
            for (int i = 0; i < count; ++i)
                dx.push_back(p.s());
        }
        if (p.ok())
            drawText(x, y, text, dx, options, box);
        break;
    }
    case CreatePenIndirect: {
        PenObject pen;
        pen.style = p.u();
        pen.width = p.s();
        // The pen width is stored as a point whose y component is skipped.
        p.s();
        pen.colour = p.colour();
        addObject(pen);
        break;
    }
    case CreateBrushIndirect: {
        BrushObject brush;
        brush.style = p.u();
        brush.colour = p.colour();
        brush.hatch = p.u();
        addObject(brush);
        break;
    }
    case DibCreatePatternBrush: {
        const int style = p.u();
        const int usage = p.u();
        BrushObject brush;
        const QByteArrayView dib = p.rest();
        Result<BmpDib::Header> header = BmpDib::readHeader(dib, BmpDib::Purpose::Metafile);
        // Only a DIB with colours in the record (usage 0) and a style other than 3 is decoded, its
        // pixel count charged first.
        if (style != 3 && usage == 0 && header.ok() && chargeWork(QRectF(0, 0, 1, 1))) {
            m_work += double(header->width) * double(header->height);
            if (Result<BmpDib::Dib> decoded = BmpDib::decode(dib, -1, BmpDib::Purpose::Metafile); decoded.ok())
                brush.pattern = decoded->image;
        }
        // An undecodable pattern still takes a slot, as a black brush, so later object indices
        // stay aligned.
        if (brush.pattern.isNull())
            brush.colour = Qt::black;
        addObject(brush);
        break;
    }
    case CreatePatternBrush: {
        // Old device-dependent pattern bitmaps: kept as a plain grey brush in their slot.
        BrushObject brush;
        brush.colour = Qt::gray;
        addObject(brush);
        break;
    }
    case CreateFontIndirect: {
        FontObject font;
        font.height = p.s();
        font.width = p.s();
        font.escapement = p.s();
        p.s(); // orientation
        font.weight = p.s();
        const int italicUnderline = p.u();
        const int strikeCharset = p.u();
        p.u(); // precisions
        const int qualityPitch = p.u();
        // Italic and underline share one word with italic in the low byte; strike-out and charset
        // share the next with strike-out in the low byte.
        font.italic = italicUnderline & 0xff;
        font.underline = italicUnderline >> 8;
        font.strikeOut = strikeCharset & 0xff;
        font.charset = strikeCharset >> 8;
        // The face name is at most 32 bytes and is cut at its first NUL.
        QByteArrayView face = p.rest().first(std::min<qsizetype>(32, 2 * qsizetype(p.remaining())));
        const qsizetype nul = face.indexOf('\0');
        font.face = WmfText::decode(nul >= 0 ? face.first(nul) : face, font.charset);
        if (font.face.isEmpty()) {
            // With no face, the family bits of the pitch-and-family byte choose a generic face:
            // 0x10 serif, 0x30 monospace, anything else sans serif.
            const int family = (qualityPitch >> 8) & 0xf0;
            font.face = family == 0x10 ? QStringLiteral("Serif") : family == 0x30 ? QStringLiteral("Monospace")
                                                                                   : QStringLiteral("Sans Serif");
        }
        addObject(font);
        break;
    }
    case CreatePalette:
        // Palettes are not drawn with, but each takes a slot so later object indices match the
        // file.
        addObject(Placeholder{});
        break;
    case CreateRegion: {
        p.s(); // next in chain
        p.s(); // object type
        p.u32(); // object count
        p.s(); // region size
        const int scans = p.s();
        p.s(); // largest scan
        const double left = p.s(), top = p.s(), right = p.s(), bottom = p.s();
        RegionObject region;
        int rects = 0;
        // Each scan holds a word count, top and bottom, pairs of left and right x, then the count
        // again.
        for (int i = 0; i < scans && p.ok() && rects < MaxRegionRects; ++i) {
            const int count = p.u();
            const int scanTop = p.s(), scanBottom = p.s();
            for (int k = 0; k + 1 < count && p.ok() && rects < MaxRegionRects; k += 2, ++rects) {
                const int x0 = p.s(), x1 = p.s();
                // Right and bottom are exclusive: a scan from 0 to 10 with the pair 5 and 8 adds x
                // 5 to 7 over y 0 to 9.
                region.region += QRect(QPoint(x0, scanTop), QPoint(x1 - 1, scanBottom - 1)).normalized();
            }
            p.u(); // count again
        }
        // Empty, truncated or over-long scan data falls back to the region's bounding box.
        if (scans <= 0 || rects >= MaxRegionRects || !p.ok())
            region.region = QRegion(QRectF(QPointF(left, top), QPointF(right, bottom)).normalized().toRect());
        addObject(region);
        break;
    }
    case SelectObject: selectObject(p.u()); break;
    case DeleteObject: deleteObject(p.u()); break;
    case SelectClipRegion: {
        const int index = p.u();
        // An invalid index or a slot holding anything but a region clears the clip.
        const bool valid = std::size_t(index) < m_objects.size() && m_objects[std::size_t(index)]
                           && std::holds_alternative<RegionObject>(*m_objects[std::size_t(index)]);
        if (valid)
            selectObject(index);
        else
            s.clip.reset();
        applyClip();
        break;
    }
    case IntersectClipRect: case ExcludeClipRect: {
        const double bottom = p.s(), right = p.s(), top = p.s(), left = p.s();
        if (!p.ok())
            break;
        // The rectangle becomes device pixels at once; with no clip yet the whole target is the
        // starting region.
        const QRegion rect(mapRect(left, top, right, bottom).toAlignedRect());
        const QRegion current = s.clip ? *s.clip : QRegion(m_target.rect());
        s.clip = function == IntersectClipRect ? current.intersected(rect) : current.subtracted(rect);
        applyClip();
        break;
    }
    case OffsetClipRegion: {
        const double y = p.s(), x = p.s();
        if (p.ok() && s.clip) {
            // The offset is logical, scaled by the transform's factors and rounded to whole
            // pixels.
            s.clip->translate(int(std::lround(x * m_transform.m11())), int(std::lround(y * m_transform.m22())));
            applyClip();
        }
        break;
    }
    case FillRegion: case FrameRegion: case PaintRegion: case InvertRegion: {
        const int regionIndex = p.u();
        const int brushIndex = function == FillRegion || function == FrameRegion ? p.u() : -1;
        // Out-of-range or empty region slots, or a slot holding anything but a region, skip the
        // record.
        if (!p.ok() || std::size_t(regionIndex) >= m_objects.size() || !m_objects[std::size_t(regionIndex)])
            break;
        const auto *region = std::get_if<RegionObject>(&*m_objects[std::size_t(regionIndex)]);
        if (!region)
            break;
        const QRegion device = m_transform.map(region->region);
        if (!chargeWork(device.boundingRect()))
            break;
        // PaintRegion uses the selected brush's colour, not its pattern; Fill and Frame take the
        // named brush when that slot holds one.
        QBrush brush = QBrush(s.brush.colour);
        if (brushIndex >= 0 && std::size_t(brushIndex) < m_objects.size() && m_objects[std::size_t(brushIndex)]) {
            if (const auto *b = std::get_if<BrushObject>(&*m_objects[std::size_t(brushIndex)]))
                brush = b->pattern.isNull() ? QBrush(b->colour) : QBrush(b->pattern);
        }
        m_painter.save();
        m_painter.setPen(Qt::NoPen);
        if (function == InvertRegion) {
            m_painter.setCompositionMode(QPainter::RasterOp_NotDestination);
            brush = QBrush(Qt::black);
        }
        if (function == FrameRegion) {
            // The inner part is what survives shifting the region one pixel in each direction, so
            // only a one-pixel border outside it is painted.
            const QRegion inner = device.intersected(device.translated(1, 0))
                                      .intersected(device.translated(-1, 0))
                                      .intersected(device.translated(0, 1))
                                      .intersected(device.translated(0, -1));
            for (const QRect &r : device.subtracted(inner))
                m_painter.fillRect(r, brush);
        } else {
            for (const QRect &r : device)
                m_painter.fillRect(r, brush);
        }
        m_painter.restore();
        break;
    }
    case StretchDib: {
        const std::uint32_t rop = p.u32();
        const int usage = p.u();
        const double srcHeight = p.s(), srcWidth = p.s(), ySrc = p.s(), xSrc = p.s();
        const double destHeight = p.s(), destWidth = p.s(), yDest = p.s(), xDest = p.s();
        // Only DIBs carrying colours directly (usage 0) are drawn; others are skipped.
        if (p.ok() && usage == 0) {
            drawBitmap(p.rest(), QRectF(xSrc, ySrc, srcWidth, srcHeight), true,
                       QRectF(map(xDest, yDest), map(xDest + destWidth, yDest + destHeight)), rop);
        }
        break;
    }
    case SetDibToDev: {
        const int usage = p.u();
        p.u(); // scan count
        p.u(); // start scan
        const double yDib = p.s(), xDib = p.s(), height = p.s(), width = p.s(), yDest = p.s(), xDest = p.s();
        if (p.ok() && usage == 0) {
            drawBitmap(p.rest(), QRectF(xDib, yDib, width, height), true,
                       QRectF(map(xDest, yDest), map(xDest + width, yDest + height)), SrcCopy);
        }
        break;
    }
    case DibBitBlt: case DibStretchBlt: {
        // Without a bitmap the record is shorter and holds a reserved word instead.
        const bool withBitmap = words != std::size_t((function >> 8) + 3);
        const std::uint32_t rop = p.u32();
        double srcHeight = 0, srcWidth = 0;
        if (function == DibStretchBlt) {
            srcHeight = p.s();
            srcWidth = p.s();
        }
        const double ySrc = p.s(), xSrc = p.s();
        // Bitmap-less records hold a reserved word between the source point and the destination.
        if (!withBitmap)
            p.s();
        const double destHeight = p.s(), destWidth = p.s(), yDest = p.s(), xDest = p.s();
        if (function == DibBitBlt) {
            // BitBlt does not scale, so the source takes the destination's logical size.
            srcHeight = destHeight;
            srcWidth = destWidth;
        }
        if (!p.ok())
            break;
        const QRectF dest(map(xDest, yDest), map(xDest + destWidth, yDest + destHeight));
        if (withBitmap)
            drawBitmap(p.rest(), QRectF(xSrc, ySrc, srcWidth, srcHeight), false, dest, rop);
        else
            patternBlt(dest.normalized(), rop);
        break;
    }
    default:
        // Palettes, escapes, flood fills, old device-dependent bitmaps and records we do not
        // know: skipped.
        break;
    }
}
