/*
 * Turns a TColor into the picker's texts, reads a colour field, decides where the zoom box sits,
 * and paints the enlarged zoom view. TColor holds red in the low byte, green in the next and blue
 * in the third, as the shifts show. placeZoomBox moves the box between the first two rects from
 * magnifierBoxRects whenever the pointer comes near it. renderZoomView samples the desktop picture
 * by integer division, then XORs a crosshair and a frame onto the result. None of the functions
 * keep state; the caller holds the box's place between calls.
 */
#include "tools/ColorPickerRules.h"

#include "capture/MagnifierBoxes.h"

#include <algorithm>

ColorTextSet ColorTexts(TColor color)
{
    // Only the low 24 bits count, so a high byte never reaches the decimal text; e.g. 0xff123456
    // gives dec 1193046, red 86, green 52, blue 18.
    color &= 0xffffffu;
    return {QString::number(color & 0xff), QString::number((color >> 8) & 0xff), QString::number((color >> 16) & 0xff),
        QString::number(color), ColorToHexText(color)};
}

QString ColorToHexText(TColor color)
{
    // The bytes come out in red, green, blue order, each padded to two hex digits; e.g. the colour
    // 0x123456 reads 563412.
    return QStringLiteral("%1%2%3")
        .arg(color & 0xff, 2, 16, QLatin1Char('0'))
        .arg((color >> 8) & 0xff, 2, 16, QLatin1Char('0'))
        .arg((color >> 16) & 0xff, 2, 16, QLatin1Char('0'))
        .toUpper();
}

int colorFieldValue(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // A failed parse, empty text included, gives 255; a negative number also keeps only its low
    // byte, so -1 gives 255.
    return ok ? (value & 0xff) : 255;
}

ZoomBoxMove placeZoomBox(QPoint pointer, ZoomBoxPlace current, const QRect &monitor)
{
    const auto corners = magnifierBoxRects(monitor, ZoomBoxSize);
    // The pointer is near the box, so the box jumps. If its top equals the first rect's top it
    // goes to the second rect, otherwise back to the first; hidden is set because the overlay must
    // repaint where the box was.
    if (nearMagnifierBox(pointer, QRect(current.topLeft, ZoomBoxSize))) {
        const QPoint other = current.topLeft.y() == corners[0].top() ? corners[1].topLeft() : corners[0].topLeft();
        return {{other, true}, true};
    }
    // The pointer is away from a visible box, so the box stays put and nothing needs repainting.
    if (current.visible)
        return {current, false};
    // A box not yet shown starts at the first rect's corner.
    return {{corners[0].topLeft(), true}, false};
}

namespace {

// The pixels of one XOR line, the end point left out as the system's line drawing does.
void xorHorizontal(QImage &image, int y, int x1, int x2)
{
    // Toggles green and blue in each pixel of [x1, x2) in row y; doing it twice restores the row.
    auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
    for (int x = x1; x < x2; ++x)
        row[x] ^= 0x0000ffffu;
}

// The same XOR down column x over rows [y1, y2).
void xorVertical(QImage &image, int x, int y1, int y2)
{
    for (int y = y1; y < y2; ++y)
        reinterpret_cast<QRgb *>(image.scanLine(y))[x] ^= 0x0000ffffu;
}

} // namespace

QImage renderZoomView(const QImage &desktop, QPoint centre)
{
    QImage view(ZoomViewSize, QImage::Format_RGB32);
    // With factor 7, view pixel (x, y) samples source (origin.x + x/7, origin.y + y/7); e.g. view
    // (143, 108) maps to block offset (20, 15), the centre itself.
    const QPoint origin = centre - QPoint(20, 15);
    const int factor = ZoomViewFactor;
    for (int y = 0; y < view.height(); ++y) {
        auto *out = reinterpret_cast<QRgb *>(view.scanLine(y));
        const int sourceY = origin.y() + y / factor;
        const bool rowInside = sourceY >= 0 && sourceY < desktop.height();
        // A row above or below the picture gets no source pointer, so it turns wholly black; alpha
        // is forced opaque in every case.
        const auto *in = rowInside ? reinterpret_cast<const QRgb *>(desktop.constScanLine(sourceY)) : nullptr;
        for (int x = 0; x < view.width(); ++x) {
            const int sourceX = origin.x() + x / factor;
            out[x] = in && sourceX >= 0 && sourceX < desktop.width() ? (in[sourceX] | 0xff000000u) : 0xff000000u;
        }
    }
    // The crosshair through the middle of the pointer's pixel, with a gap around it.
    xorHorizontal(view, 108, 123, 140);
    // The arms stop at 139 and 147 across and at 104 and 112 down, just outside the frame, so no
    // pixel is XORed twice.
    xorHorizontal(view, 108, 147, 163);
    xorVertical(view, 143, 88, 105);
    xorVertical(view, 143, 112, 128);
    // The frame of the pointer's enlarged pixel: (140, 105) to (147, 112), the right and bottom
    // edges just inside.
    xorHorizontal(view, 105, 140, 147);
    xorHorizontal(view, 111, 140, 147);
    // The verticals cover rows 106..110 only, so the corners the horizontals drew are not flipped
    // back.
    xorVertical(view, 140, 106, 111);
    xorVertical(view, 146, 106, 111);
    return view;
}
