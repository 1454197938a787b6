/*
 * Applies edge effects for the editor's command by one of three routes chosen by the picture and
 * its shape. A picture with alpha, shadow on and tear off gets SoftShadow and then the watermark
 * directly, keeping its transparency. A picture its shape fits is rebuilt on a key-coloured
 * background through the shape's outline and passed to ApplyCaptureEffects with that key. Any
 * other picture is passed as it is with the default key. Afterwards the shape's keyColor is the
 * colour the effects treated as outside.
 */
#include "effects/EditorEffects.h"

#include "effects/CaptureEffects.h"
#include "effects/EdgeEffects.h"
#include "effects/Watermark.h"
#include "platform/imaging/Compositing.h"
#include "platform/imaging/SoftShadow.h"
#include "settings/TProgramSettings.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// The shadow straight onto a picture with transparency, then the watermark over it; the
// transparency stays.
void shadowKeepingTransparency(Picture &picture, const TProgramSettings &settings)
{
    const SoftShadow::Params shadow{double(settings.DropShadowBlur), settings.DropShadowSize, settings.DropShadowSize,
                                    qRgb(0, 0, 0), 10 * std::clamp(settings.DropShadowDark, 1, 10), std::nullopt};
    Picture shadowed = SoftShadow::apply(picture, shadow);
    // An empty result means the shadow failed; the picture stays as it was and the watermark is
    // skipped too.
    if (shadowed.isEmpty())
        return;
    // The shadowed picture is a new one, so the resolution is carried across by hand.
    shadowed.setDpi(picture.dpiX(), picture.dpiY());
    picture = std::move(shadowed);
    if (!settings.UseWatermark || !QFileInfo::exists(settings.WatermarkFile))
        return;
    const Picture watermark = Watermark::load(settings.WatermarkFile);
    if (watermark.isEmpty())
        return;
    // The preset is placed on the shadowed size, so it counts the shadow margin; offsets are
    // clamped to ±2^28 as ApplyEdgeEffects does.
    const QPoint position = Watermark::presetPosition(settings.WatermarkPos, picture.size(), watermark.size())
                            + QPoint(std::clamp(settings.WatermarkX, -(1 << 28), 1 << 28),
                                     std::clamp(settings.WatermarkY, -(1 << 28), 1 << 28));
    Compositing::compositeOver(picture, watermark, position,
                               Watermark::opacityLimit(std::clamp(settings.WatermarkTrans, 1, 10)));
}

// The picture laid into a key-coloured one through the outline of the capture it came from.
Picture cutOutByOutline(const Picture &picture, PictureShape &shape)
{
    // Same size and resolution as the source, no alpha plane, every pixel the default key colour
    // until the outline is copied in.
    Picture cut(picture.width(), picture.height(), false, DefaultEffectsKeyColor);
    cut.setDpi(picture.dpiX(), picture.dpiY());
    // Read back what the picture holds, so the comparison later is exact.
    shape.keyColor = cut.constRow(0)[0];
    // Clipping to the picture keeps the row and column loops within bounds whatever the outline
    // holds.
    const QRegion inside = shape.outline.intersected(cut.rect());
    for (const QRect &rect : inside) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            const QRgb *source = picture.constRow(y);
            QRgb *target = cut.row(y);
            for (int x = rect.left(); x <= rect.right(); ++x)
                target[x] = source[x] | 0xff000000u;
        }
    }
    return cut;
}

} // namespace

void applyEditorEdgeEffects(Picture &picture, const TProgramSettings &settings, PictureShape &shape)
{
    if (picture.isEmpty())
        return;
    // This route is taken only when the tear is off; a picture with a tear goes through one of the
    // routes below.
    if (picture.hasAlpha() && settings.UseDropShadow && !settings.UseTornEdge) {
        shadowKeepingTransparency(picture, settings);
        return;
    }
    if (shape.fits(picture.size())) {
        Picture cut = cutOutByOutline(picture, shape);
        // Forced, so UseEffects is ignored; the cut's key colour marks the area outside the
        // outline.
        ApplyCaptureEffects(cut, true, settings, shape.keyColor);
        picture = std::move(cut);
        return;
    }
    // With no shape to follow, the default key is recorded as the colour the effects look for.
    shape.keyColor = DefaultEffectsKeyColor;
    ApplyCaptureEffects(picture, true, settings, shape.keyColor);
}
