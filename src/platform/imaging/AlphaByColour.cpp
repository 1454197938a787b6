/*
 * Sets the alpha byte of a Picture's pixels by their colour, leaving red, green and blue as they
 * were. One function tests an area against a per-channel box, one compares against a same-size
 * reference image, and one rewrites every row, clearing alpha outside kept spans and for the key
 * colour inside them.
 */
#include "platform/imaging/AlphaByColour.h"

#include "platform/imaging/PictureRows.h"

#include <algorithm>

namespace Imaging {

void setAlphaForColourRange(Picture &picture, const QRegion &area, QRgb from, QRgb to, int alpha)
{
    if (picture.isEmpty())
        return;
    // Bounds are ordered, so `from` and `to` may come either way round: red 200 and 100 give 100
    // to 200.
    const int rLow = std::min(qRed(from), qRed(to)), rHigh = std::max(qRed(from), qRed(to));
    const int gLow = std::min(qGreen(from), qGreen(to)), gHigh = std::max(qGreen(from), qGreen(to));
    const int bLow = std::min(qBlue(from), qBlue(to)), bHigh = std::max(qBlue(from), qBlue(to));
    // Alpha is clamped, so 300 becomes 255, then shifted into the top byte.
    const QRgb alphaBits = QRgb(std::clamp(alpha, 0, 255)) << 24;
    PictureRows::changeArea(
        picture, area,
        [&](QRgb *p, int count) {
            for (int x = 0; x < count; ++x) {
                const QRgb v = p[x];
                if (qRed(v) >= rLow && qRed(v) <= rHigh && qGreen(v) >= gLow && qGreen(v) <= gHigh
                    && qBlue(v) >= bLow && qBlue(v) <= bHigh)
                    p[x] = (v & 0x00ffffffu) | alphaBits;
            }
        },
        true);
    // An area outside the picture changes no pixel, but the plane is still added.
    picture.addAlphaPlane();
}

void clearAlphaWhereReferenceIs(Picture &picture, const QImage &reference, QRgb key)
{
    // A size mismatch returns without adding an alpha plane.
    if (picture.isEmpty() || reference.size() != picture.size())
        return;
    // Other formats are converted so each scan line can be read as 32-bit QRgb values.
    const QImage ref = reference.format() == QImage::Format_RGB32 || reference.format() == QImage::Format_ARGB32
                           ? reference
                           : reference.convertToFormat(QImage::Format_RGB32);
    picture.addAlphaPlane();
    // Only RGB is compared; the alpha of the key and of the reference is ignored.
    const QRgb keyColour = key & 0x00ffffffu;
    for (int y = 0; y < picture.height(); ++y) {
        const QRgb *r = reinterpret_cast<const QRgb *>(ref.constScanLine(y));
        QRgb *p = picture.row(y);
        for (int x = 0; x < picture.width(); ++x) {
            if ((r[x] & 0x00ffffffu) == keyColour)
                p[x] &= 0x00ffffffu;
        }
    }
}

namespace {

// Branch-free, so that both loops vectorise; together they touch every pixel of the picture.
void clearAlpha(const QRgb *in, int count, QRgb *out)
{
    for (int x = 0; x < count; ++x)
        out[x] = in[x] & 0x00ffffffu;
}

void clearAlphaOfKey(const QRgb *in, int count, QRgb key, QRgb *out)
{
    for (int x = 0; x < count; ++x) {
        const QRgb pixel = in[x];
        out[x] = (pixel & 0x00ffffffu) == key ? pixel & 0x00ffffffu : pixel;
    }
}

} // namespace

void clearAlphaOutsideOrKey(Picture &picture, const QRegion &keep, QRgb key)
{
    if (picture.isEmpty())
        return;
    const PictureRows::RowSpans spans(keep, picture.rect());
    const QRgb keyColour = key & 0x00ffffffu;
    const int width = picture.width();
    // Each row is read from the pixels as they were and written once.
    PictureRows::mapEachRow(picture, 0, picture.height(), true, [&](int y, const QRgb *in, QRgb *out) {
        // x marks the end of the last span: with width 10 and spans at 2-4 and 7, columns 0-1, 5-6
        // and 8-9 are cleared, while 2-4 and 7 are checked against the key.
        int x = 0;
        spans.forRow(y, [&](int left, int count) {
            clearAlpha(in + x, left - x, out + x);
            clearAlphaOfKey(in + left, count, keyColour, out + left);
            x = left + count;
        });
        clearAlpha(in + x, width - x, out + x);
    });
}

} // namespace Imaging
