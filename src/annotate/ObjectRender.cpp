/*
 * Draws drawing objects in two ways. paintObject draws with a QPainter at scale f from picture
 * pixels to device pixels, and serves both the scene items and the layers below. renderObject
 * burns an object into a Picture with its own arithmetic: the object is painted alone onto a
 * transparent layer clipped near the canvas. Its shadow is cast from that layer's alpha, blurred
 * and blended first, a highlighter's area is then AND-ed in, and the layer goes on last at the
 * object's opacity. renderObjects does this for each object in list order, later ones on top; with
 * anti-aliasing it draws at f = 2 on a doubled canvas and halves the result.
 */
#include "annotate/ObjectRender.h"

#include "platform/imaging/AlphaPlane.h"
#include "platform/imaging/Compositing.h"
#include "platform/imaging/GaussianAlphaBlur.h"
#include "platform/imaging/RoundHalfEven.h"
#include "platform/imaging/SoftShadow.h"
#include "platform/imaging/ViewReduction.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace ObjectRender {

namespace {

// The gap between a text box's frame and its text, in picture pixels.
constexpr int TextPadding = 3;

QRectF deviceRect(const QRect &box, double f)
{
    // Scales a picture-pixel box to device pixels by f, keeping fractional edges.
    return QRectF(box.left() * f, box.top() * f, box.width() * f, box.height() * f);
}

QPainterPath shapePath(ObjectKind kind, const QRectF &rect, bool rounded, double cornerRadius)
{
    QPainterPath path;
    // A box of no width or height gives an empty path; paintFrame relies on this when the outline
    // width swallows the inside.
    if (rect.width() <= 0 || rect.height() <= 0)
        return path;
    if (kind == ObjectKind::Ellipse)
        path.addEllipse(rect);
    else if (rounded && cornerRadius > 0)
        path.addRoundedRect(rect, cornerRadius, cornerRadius);
    else
        path.addRect(rect);
    return path;
}

// An outline of width `width` laid inside `rect`, as the ring between the shape and the shape
// shrunk by the width: filled rather than stroked, so it never leaves the bounding box and
// covers the same pixels at every width.
void paintFrame(QPainter &painter, ObjectKind kind, const QRectF &rect, bool rounded, double width,
                const QColor &colour, const QColor *fill)
{
    constexpr double Corner = 10; // half the 20 × 20 corner ellipse
    // The inside shrinks by the width on every side. Once the width reaches half the smaller side,
    // the hole is empty and the ring fills the whole shape.
    const QRectF inner = rect.adjusted(width, width, -width, -width);
    const QPainterPath outer = shapePath(kind, rect, rounded, Corner);
    // The hole's corner radius shrinks with the width so that the ring stays even around the
    // corners: a width of 4 leaves an inner radius of 6.
    const QPainterPath hole = shapePath(kind, inner, rounded, std::max(0.0, Corner - width));
    if (fill)
        painter.fillPath(width > 0 ? hole : outer, *fill);
    if (width > 0) {
        QPainterPath ring = outer;
        ring.addPath(hole);
        // Odd-even filling of the outer and inner paths leaves only the band between them.
        ring.setFillRule(Qt::OddEvenFill);
        painter.fillPath(ring, colour);
    }
}

QPen strokePen(const DrawingObject &object, double f)
{
    // Never narrower than one device pixel, so a pen width of 0 still draws.
    QPen pen(toQColor(object.PenColor), std::max(1.0, object.PenWidth * f), Qt::SolidLine, Qt::RoundCap,
             Qt::RoundJoin);
    return pen;
}

void paintLine(QPainter &painter, const DrawingObject &object, double f)
{
    const QPointF start(object.Left * f, object.Top * f);
    const QPointF end((object.Left + object.Width) * f, (object.Top + object.Height) * f);
    if (object.End != LineEnd::Arrow) {
        painter.setPen(strokePen(object, f));
        painter.drawLine(start, end);
        return;
    }
    const ArrowHead head = arrowHead(start, end, object.PenWidth, f);
    painter.setPen(strokePen(object, f));
    // The shaft stops at the notch, where the head's polygon takes over, so the tip is drawn by
    // the polygon alone.
    painter.drawLine(start, head.notch);
    // A zero-length line has no direction and so no head.
    if (head.polygon.isEmpty())
        return;
    // The head is filled and outlined with a thin pen, 2 device pixels wide when f is above 1 and
    // 1 otherwise.
    painter.setPen(QPen(toQColor(object.PenColor), f > 1 ? 2 : 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(toQColor(object.PenColor));
    painter.drawPolygon(head.polygon);
    painter.setBrush(Qt::NoBrush);
}

void paintPolyline(QPainter &painter, const DrawingObject &object, double f)
{
    if (object.Points.isEmpty())
        return;
    painter.setPen(strokePen(object, f));
    // A single point is drawn as a dot of the pen's width.
    if (object.Points.size() == 1) {
        painter.drawPoint(QPointF(object.Points.front()) * f);
        return;
    }
    QPolygonF stroke;
    stroke.reserve(object.Points.size());
    for (const QPoint &point : object.Points)
        stroke << QPointF(point) * f;
    painter.drawPolyline(stroke);
}

void paintText(QPainter &painter, const DrawingObject &object, double f)
{
    const QColor fill = toQColor(object.BrushColor);
    // The border counts only when BorderSolid is set; a negative width counts as 0.
    const double border = object.BorderSolid ? std::max(0, object.PenWidth) * f : 0;
    paintFrame(painter, ObjectKind::Box, deviceRect(object.bounds(), f), object.rounded(), border,
               toQColor(object.BorderColor), object.BrushSolid ? &fill : nullptr);
    const std::unique_ptr<QTextDocument> document = textDocument(object);
    const QRectF area = textArea(object);
    // A box too small for its border and padding shows its frame but no text.
    if (area.isEmpty())
        return;
    painter.save();
    // The text is laid out in picture pixels and then scaled by f, so it wraps the same way at
    // every scale.
    painter.scale(f, f);
    painter.translate(area.topLeft());
    QAbstractTextDocumentLayout::PaintContext context;
    // The font colour is passed through the palette; characters that carry their own colour keep
    // it.
    context.palette.setColor(QPalette::Text, toQColor(object.Font.Color));
    context.clip = QRectF(QPointF(0, 0), area.size());
    painter.setClipRect(context.clip);
    document->documentLayout()->draw(&painter, context);
    painter.restore();
}

void paintPicture(QPainter &painter, const DrawingObject &object, double f)
{
    if (object.Picture.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The picture is stretched into the bounding box with smooth scaling.
    painter.drawImage(deviceRect(object.bounds(), f), object.Picture.image());
    painter.restore();
}

// The device rectangle a highlighter's area covers.
QRect highlightArea(const DrawingObject &object, double f)
{
    // Rounded outward to whole device pixels.
    return deviceRect(object.bounds(), f).toAlignedRect();
}

// The object drawn alone onto a transparent layer that covers `area` (device pixels).
QImage paintLayer(const DrawingObject &object, double f, const QRect &area)
{
    QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    QPainter painter(&layer);
    painter.translate(-area.topLeft());
    // A highlighter's own layer holds only its outline, one picture pixel wide (f device pixels).
    if (object.Highlight) {
        // The area is AND-ed into the picture by the caller; the layer holds the outline.
        if (object.PenSolid)
            paintFrame(painter, ObjectKind::Box, deviceRect(object.bounds(), f), false, f,
                       toQColor(object.PenColor), nullptr);
    } else {
        paintObject(painter, object, f);
    }
    return layer;
}

int scaledAlpha(int alpha, int opacity)
{
    // Computes alpha × opacity / 255, rounded to nearest: alpha 128 at opacity 128 gives (16384 +
    // 127) / 255 = 64. At opacity 255 the alpha comes back unchanged.
    return (alpha * opacity + 127) / 255;
}

// One colour at `alpha` over a canvas pixel: Compositing::sourceOver, with the common cases of a
// fully covered or opaque pixel worked out directly (the same result, without its general
// arithmetic), since every object touches thousands of pixels.
inline void blendPixel(QRgb &target, QRgb colour, int alpha)
{
    if (alpha == 0)
        return;
    if (alpha == 255) {
        // Full coverage replaces the pixel and makes it opaque.
        target = colour | 0xff000000u;
        return;
    }
    // A translucent canvas pixel needs the general formula.
    if (qAlpha(target) != 255) {
        target = Compositing::sourceOver((colour & 0x00ffffffu) | (QRgb(alpha) << 24), target);
        return;
    }
    // (cs × a + cd × (255 − a)) / 255, rounded; an odd divisor leaves no halves to break.
    const auto channel = [alpha](int source, int base) {
        const int value = source * alpha + base * (255 - alpha);
        const int quotient = value / 255;
        // The remainder decides the rounding: source 200 over 100 at alpha 100 gives 35500 = 139 ×
        // 255 + 55, and 110 is not above 255, so the result is 139.
        return quotient + (2 * (value - quotient * 255) > 255 ? 1 : 0);
    };
    // The result stays opaque, like the pixel it replaces.
    target = qRgb(channel(qRed(colour), qRed(target)), channel(qGreen(colour), qGreen(target)),
                  channel(qBlue(colour), qBlue(target)));
}

// Source-over of a premultiplied layer at `position` onto the canvas, at the given opacity.
void blendLayer(Picture &canvas, const QImage &layer, QPoint position, int opacity)
{
    const QRect target = QRect(position, layer.size()).intersected(canvas.rect());
    const int left = target.left(), right = target.right();
    for (int y = target.top(); y <= target.bottom(); ++y) {
        // Offset so the row can be indexed by canvas x; only x within the clipped range is ever
        // read.
        const QRgb *source = reinterpret_cast<const QRgb *>(layer.constScanLine(y - position.y())) - position.x();
        QRgb *row = canvas.row(y);
        for (int x = left; x <= right; ++x) {
            const QRgb premultiplied = source[x];
            const int ownAlpha = qAlpha(premultiplied);
            if (ownAlpha == 0)
                continue;
            // The layer is premultiplied, so its colour is recovered before blending, except where
            // it is opaque and both forms agree. Its own alpha is then scaled by the object's
            // opacity.
            blendPixel(row[x], ownAlpha == 255 ? premultiplied : qUnpremultiply(premultiplied),
                       scaledAlpha(ownAlpha, opacity));
        }
    }
}

// The shade at each blurred alpha of `plane` (placed at `position`), at the given opacity.
void blendShade(Picture &canvas, const AlphaPlane &plane, QPoint position, QRgb shade, int opacity)
{
    // Clipped to the canvas as in blendLayer; each pixel's blurred alpha, scaled by the opacity,
    // is the shade's coverage.
    const QRect target = QRect(position, QSize(plane.width(), plane.height())).intersected(canvas.rect());
    const int left = target.left(), right = target.right();
    for (int y = target.top(); y <= target.bottom(); ++y) {
        const std::uint8_t *alpha = plane.row(y - position.y()) - position.x();
        QRgb *row = canvas.row(y);
        for (int x = left; x <= right; ++x)
            if (alpha[x] != 0)
                blendPixel(row[x], shade, scaledAlpha(alpha[x], opacity));
    }
}

void andHighlight(Picture &canvas, const DrawingObject &object, double f)
{
    const QRect area = highlightArea(object, f).intersected(canvas.rect());
    // The mask's alpha bits are set, so AND-ing keeps each pixel's own alpha and only darkens its
    // colour channels toward the brush colour.
    const QRgb mask = toQColor(object.BrushColor).rgb() | 0xff000000u;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        QRgb *row = canvas.row(y);
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb anded = row[x] & mask;
            // Below full opacity, the AND-ed colour is laid over the original pixel at the
            // object's opacity instead of replacing it.
            row[x] = object.Opacity >= 255 ? anded
                                           : Compositing::sourceOver((anded & 0x00ffffffu) |
                                                                         (QRgb(object.Opacity) << 24),
                                                                     row[x]);
        }
    }
}

// The alpha the shadow is cast from: the layer's, plus a highlighter's whole area.
AlphaPlane shadowPlane(const DrawingObject &object, double f, const QImage &layer, QPoint layerAt, int margin)
{
    // The plane leaves room for the blur to spread, with the layer's alpha copied in `margin`
    // pixels from each edge.
    AlphaPlane plane(layer.width() + 2 * margin, layer.height() + 2 * margin);
    for (int y = 0; y < layer.height(); ++y) {
        const QRgb *source = reinterpret_cast<const QRgb *>(layer.constScanLine(y));
        std::uint8_t *target = plane.row(y + margin) + margin;
        for (int x = 0; x < layer.width(); ++x)
            target[x] = std::uint8_t(qAlpha(source[x]));
    }
    // A highlighter's layer holds only its outline, so its whole area is made opaque here to cast
    // the shadow of the full box.
    if (object.Highlight) {
        const QRect area = highlightArea(object, f).translated(-layerAt + QPoint(margin, margin));
        const QRect inside = area.intersected(QRect(0, 0, plane.width(), plane.height()));
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            std::fill(plane.row(y) + inside.left(), plane.row(y) + inside.right() + 1, std::uint8_t(255));
    }
    return plane;
}

// The blurred shadow plane of a layer, and where it lands on the canvas.
AlphaPlane shadowOfLayer(const DrawingObject &object, double f, const QImage &layer, QPoint layerAt,
                         QPoint *topLeft)
{
    // The blur's size scales with the device scale, and its radius sets the margin.
    const GaussianKernel kernel = GaussianAlphaBlur::kernel(object.Shadow.Radius * f);
    const int margin = kernel.radius;
    AlphaPlane plane = shadowPlane(object, f, layer, layerAt, margin);
    // Blurred in place. The shadow then lands where the layer lay, less the margin, shifted by the
    // offset scaled by f and truncated toward zero.
    GaussianAlphaBlur::blur(plane, kernel, 1);
    *topLeft = layerAt - QPoint(margin, margin) +
               QPoint(int(std::trunc(object.Shadow.OffsetX * f)), int(std::trunc(object.Shadow.OffsetY * f)));
    // A highlighter is see-through: its shade beneath would be AND-ed dark with the picture, so
    // it casts its shadow only beside its area.
    if (object.Highlight) {
        // The area is taken relative to the shadow's own top left, so after the offset the shade
        // under the highlighter is cleared and only the part beside it remains.
        const QRect area = highlightArea(object, f).translated(-*topLeft).intersected(
            QRect(0, 0, plane.width(), plane.height()));
        for (int y = area.top(); y <= area.bottom(); ++y)
            std::fill(plane.row(y) + area.left(), plane.row(y) + area.right() + 1, std::uint8_t(0));
    }
    return plane;
}

QRgb shadeOf(const DrawingObject &object)
{
    return SoftShadow::shade(object.Shadow.Intensity, qRgb(0, 0, 0));
}

QRect layerArea(const DrawingObject &object, double f)
{
    // Rounded outward so that fractional edges and stroke margins stay inside the layer.
    return paintedBounds(object, f).toAlignedRect();
}

// Doubles the picture: each pixel becomes a 2 × 2 block.
Picture doubled(const Picture &picture)
{
    // Uninitialised is enough, since every pixel of the result is written below.
    Picture result = Picture::uninitialised(picture.width() * 2, picture.height() * 2, picture.hasAlpha(),
                                            picture.dpiX(), picture.dpiY());
    // An empty result makes renderObjects draw without anti-aliasing instead.
    if (result.isEmpty())
        return result;
    for (int y = 0; y < picture.height(); ++y) {
        const QRgb *source = picture.constRow(y);
        QRgb *first = result.row(2 * y);
        const int width = picture.width();
        for (int x = 0; x < width; ++x)
            first[2 * x] = first[2 * x + 1] = source[x];
        // Each odd row repeats the even row just doubled.
        std::copy(first, first + 2 * width, result.row(2 * y + 1));
    }
    return result;
}

Picture halved(const Picture &picture, QSize size)
{
    // An opaque picture is halved as it is, then cut to the requested size if halving gives a
    // different one.
    if (!picture.hasAlpha()) {
        Picture result(Imaging::halveImage(picture.image()), picture.dpiX(), picture.dpiY());
        return result.size() == size ? result : result.copy(QRect(QPoint(0, 0), size));
    }
    // With alpha, the picture is premultiplied before averaging so that transparent pixels add no
    // colour to their neighbours, and unpremultiplied afterwards.
    const QImage premultiplied = picture.image().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return Picture(Imaging::halveImage(premultiplied).convertToFormat(QImage::Format_ARGB32), picture.dpiX(),
                   picture.dpiY());
}

} // namespace

ArrowSizes arrowSizes(int penWidth, double f)
{
    struct Row {
        int q, r, s;
    };
    static constexpr Row Table[] = {{3, 18, 15}, {4, 19, 16}, {6, 26, 22}, {8, 33, 26}};
    // Widths 1 to 4 come from the table, and widths below 1 use its first row. From 5 on a formula
    // takes over: width 5 gives 8, 33 and 26, the same as width 4, and width 6 gives 9, 35 and 28.
    // As arrowHead uses them, q is the barbs' distance from the shaft, r the tip-to-barb distance
    // and s the tip-to-notch distance.
    const Row row = penWidth >= 5 ? Row{penWidth + 3, 2 * penWidth + 23, 2 * penWidth + 16}
                                  : Table[std::clamp(penWidth, 1, 4) - 1];
    // Scaled, then truncated: width 1 at f = 2 gives 6, 36 and 30.
    return {int(std::trunc(row.q * f)), int(std::trunc(row.r * f)), int(std::trunc(row.s * f))};
}

ArrowHead arrowHead(QPointF start, QPointF end, int penWidth, double f)
{
    const QPointF along = end - start;
    const double length = std::hypot(along.x(), along.y());
    // A zero-length line gives no head, and its shaft runs all the way to the end.
    if (length <= 0)
        return {QPolygonF(), end};
    const QPointF unit = along / length;
    const QPointF normal(-unit.y(), unit.x());
    const ArrowSizes sizes = arrowSizes(penWidth, f);
    const QPointF barbBase = end - unit * sizes.r;
    const QPointF notch = end - unit * sizes.s;
    QPolygonF polygon;
    // The polygon is the tip, one barb, the notch set back along the shaft, then the other barb.
    // With s below r, the notch lies between the barbs' base and the tip.
    polygon << end << barbBase + normal * sizes.q << notch << barbBase - normal * sizes.q;
    return {polygon, notch};
}

QRectF textArea(const DrawingObject &object)
{
    // The text sits inside the border, when shown, plus 3 pixels of padding: a box 20 wide with a
    // 2-pixel border leaves 10 for text.
    const int inset = (object.BorderSolid ? std::max(0, object.PenWidth) : 0) + TextPadding;
    const QRectF box = object.bounds();
    const QRectF area = box.adjusted(inset, inset, -inset, -inset);
    // A box too small for the inset gives an empty area.
    return area.isValid() ? area : QRectF();
}

std::unique_ptr<QTextDocument> textDocument(const DrawingObject &object)
{
    // Cloned, so the settings below never change the object's own text.
    std::unique_ptr<QTextDocument> document(object.Text.document().clone());
    QFont font(object.Font.Name);
    // Sizes below 1 point are raised to 1.
    font.setPointSize(std::max(1, object.Font.Size));
    font.setBold(object.Font.Bold);
    font.setItalic(object.Font.Italic);
    font.setUnderline(object.Font.Underline);
    document->setDefaultFont(font);
    document->setDocumentMargin(0);
    Qt::Alignment alignment = Qt::AlignLeft;
    switch (object.Align) {
    case TextAlign::Left:
        break;
    case TextAlign::Right:
        alignment = Qt::AlignRight;
        break;
    case TextAlign::Centre:
        alignment = Qt::AlignHCenter;
        break;
    case TextAlign::Justify:
        alignment = Qt::AlignJustify;
        break;
    }
    QTextOption option = document->defaultTextOption();
    option.setAlignment(alignment);
    document->setDefaultTextOption(option);
    // The extra spacing is merged into every block as a line distance of LineSpacing pixels.
    if (object.LineSpacing > 0) {
        QTextCursor cursor(document.get());
        cursor.select(QTextCursor::Document);
        QTextBlockFormat format;
        format.setLineHeight(object.LineSpacing, QTextBlockFormat::LineDistanceHeight);
        cursor.mergeBlockFormat(format);
    }
    // Wraps at the text area's width, with at least 1 so that an empty area still lays out.
    document->setTextWidth(std::max(1.0, textArea(object).width()));
    return document;
}

void paintObject(QPainter &painter, const DrawingObject &object, double f)
{
    // Saved and restored around the whole drawing, so the pens, brushes and composition modes set
    // by the helpers do not leak to the caller.
    painter.save();
    painter.setBrush(Qt::NoBrush);
    const QRectF rect = deviceRect(object.bounds(), f);
    switch (object.Kind) {
    case ObjectKind::Line:
        paintLine(painter, object, f);
        break;
    case ObjectKind::Polyline:
        paintPolyline(painter, object, f);
        break;
    case ObjectKind::Box:
    case ObjectKind::Ellipse: {
        // A highlighter, box or ellipse alike, is drawn as an AND-ed rectangle here. The raster
        // operation works on the painter's own target, so the colour darkens whatever lies
        // beneath.
        if (object.Highlight) {
            painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
            painter.fillRect(rect, toQColor(object.BrushColor));
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            if (object.PenSolid)
                paintFrame(painter, ObjectKind::Box, rect, false, f, toQColor(object.PenColor), nullptr);
            break;
        }
        const QColor fill = toQColor(object.BrushColor);
        // Draws an outline only when PenSolid is set; a negative width counts as 0.
        const double width = object.PenSolid ? std::max(0, object.PenWidth) * f : 0;
        // Only a box can be rounded; an ellipse ignores Name.
        paintFrame(painter, object.Kind, rect, object.Kind == ObjectKind::Box && object.rounded(), width,
                   toQColor(object.PenColor), object.BrushSolid ? &fill : nullptr);
        break;
    }
    case ObjectKind::TextBox:
        paintText(painter, object, f);
        break;
    case ObjectKind::Picture:
        paintPicture(painter, object, f);
        break;
    }
    painter.restore();
}

QRectF paintedBounds(const DrawingObject &object, double f)
{
    QRectF box = deviceRect(object.bounds(), f);
    if (object.Kind == ObjectKind::Polyline && !object.Points.isEmpty()) {
        QPolygonF stroke;
        for (const QPoint &point : object.Points)
            stroke << QPointF(point) * f;
        // A polyline's bounds come from its points, which may lie outside its stored box.
        box = stroke.boundingRect();
    }
    if (object.Kind == ObjectKind::Line || object.Kind == ObjectKind::Polyline) {
        // Strokes reach half the pen width beyond their path, plus 2 pixels; an arrow's barbs
        // reach q, plus a little more, from the shaft.
        double margin = std::max(1, object.PenWidth) * f / 2 + 2;
        if (object.Kind == ObjectKind::Line && object.End == LineEnd::Arrow)
            margin = std::max(margin, double(arrowSizes(object.PenWidth, f).q) + 2 * f + 2);
        return box.adjusted(-margin, -margin, margin, margin);
    }
    // Filled shapes stay inside their box, which gets one pixel of slack on each side.
    return box.adjusted(-1, -1, 1, 1);
}

QImage shadowImage(const DrawingObject &object, double f, QPoint *topLeft)
{
    if (!object.Shadow.Enabled)
        return QImage();
    // Unlike in renderObject, the area is not clipped, so the whole shadow is made for the scene
    // item.
    const QRect area = layerArea(object, f);
    if (area.isEmpty())
        return QImage();
    const AlphaPlane plane = shadowOfLayer(object, f, paintLayer(object, f, area), area.topLeft(), topLeft);
    const QRgb shade = shadeOf(object);
    QImage image(plane.width(), plane.height(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < plane.height(); ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        const std::uint8_t *alpha = plane.row(y);
        // Each pixel is the shade at the blurred alpha, premultiplied as the image format
        // requires.
        for (int x = 0; x < plane.width(); ++x)
            row[x] = qPremultiply((shade & 0x00ffffffu) | (QRgb(alpha[x]) << 24));
    }
    return image;
}

void renderObject(Picture &canvas, const DrawingObject &object, double f)
{
    if (canvas.isEmpty())
        return;
    QRect area = layerArea(object, f);
    // A shadow can fall into the picture from parts of the object outside it; the blur radius plus
    // both offsets, rounded up, says how far. Example: kernel radius 12 and offsets 5, 5 at f = 1
    // widen the area by 22 on each side.
    if (object.Shadow.Enabled) {
        // Parts of the object beyond the picture still cast their shadow into it.
        const int reach = GaussianAlphaBlur::kernel(object.Shadow.Radius * f).radius +
                          int(std::ceil((std::abs(object.Shadow.OffsetX) + std::abs(object.Shadow.OffsetY)) * f));
        area = area.intersected(canvas.rect().adjusted(-reach, -reach, reach, reach));
    } else {
        area = area.intersected(canvas.rect());
    }
    if (area.isEmpty())
        return;
    // The layer covers only the clipped area, so parts of the object far outside the picture are
    // never painted.
    const QImage layer = paintLayer(object, f, area);
    if (object.Shadow.Enabled) {
        QPoint shadowAt;
        const AlphaPlane shadow = shadowOfLayer(object, f, layer, area.topLeft(), &shadowAt);
        // The shadow goes down first, so the object covers it.
        blendShade(canvas, shadow, shadowAt, shadeOf(object), object.Opacity);
    }
    // The AND comes before the layer, so the highlighter's outline lands on top of the darkened
    // area.
    if (object.Highlight)
        andHighlight(canvas, object, f);
    blendLayer(canvas, layer, area.topLeft(), object.Opacity);
}

Picture renderObjects(const Picture &background, std::span<const DrawingObject> objects, bool antiAlias)
{
    // With nothing to draw, the background is returned as it is.
    if (background.isEmpty() || objects.empty())
        return background;
    if (!antiAlias) {
        Picture result = background;
        for (const DrawingObject &object : objects)
            renderObject(result, object, 1);
        return result;
    }
    // For anti-aliasing, the objects are drawn at twice the size on a pixel-doubled copy, which is
    // then averaged back down.
    Picture large = doubled(background);
    if (large.isEmpty())
        return renderObjects(background, objects, false);
    for (const DrawingObject &object : objects)
        renderObject(large, object, 2);
    // Halved back to exactly the background's size.
    return halved(large, background.size());
}

} // namespace ObjectRender
