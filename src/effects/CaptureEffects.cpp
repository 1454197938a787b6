/*
 * Turns the effect settings into edge-effect parameters and applies them to a capture.
 * ApplyCaptureEffects first checks the UseEffects gate, unless forced. It then checks that at
 * least one of shadow, tear or watermark is ticked. Only after that does it convert the picture to
 * 24-bit and hand it to ApplyEdgeEffects with the parameters captureEffectParams builds; an error
 * is only logged to lcEffects.
 */
#include "effects/CaptureEffects.h"

#include "effects/Log.h"
#include "settings/TProgramSettings.h"

#include <QFileInfo>

#include <algorithm>

EdgeEffectParams captureEffectParams(const TProgramSettings &settings, QRgb keyColor)
{
    EdgeEffectParams params;
    if (settings.UseDropShadow) {
        params.shadowOffset = settings.DropShadowSize;
        params.shadowBlur = settings.DropShadowBlur;
        // Darkness is clamped before ApplyEdgeEffects multiplies it by 10, so the shadow intensity
        // stays within 10..100.
        params.shadowDark = std::clamp(settings.DropShadowDark, 1, 10);
    } else {
        params.shadowOffset = 0;
        params.shadowBlur = 0;
        params.shadowDark = 8;
    }
    if (settings.UseTornEdge) {
        // The setting is one below tornSides: TornEdgeBorder 0 gives 1 (bottom), 1 gives 2
        // (right), 2 gives 3 (both).
        params.tornSides = settings.TornEdgeBorder + 1;
        params.tornDepth = settings.TornEdgeSize;
    }
    if (settings.UseWatermark && !settings.WatermarkFile.isEmpty() && QFileInfo::exists(settings.WatermarkFile)) {
        params.watermarkFile = settings.WatermarkFile;
        params.watermarkPos = settings.WatermarkPos;
        params.watermarkX = settings.WatermarkX;
        params.watermarkY = settings.WatermarkY;
        params.watermarkOpacity = std::clamp(settings.WatermarkTrans, 1, 10);
    }
    params.keyColor = keyColor;
    // A clock seed tears each capture differently; false would mean seed 0 and the same pattern
    // every time.
    params.randomTear = true;
    return params;
}

void ApplyCaptureEffects(Picture &bitmap, bool forced, const TProgramSettings &settings, QRgb effectsKeyColor)
{
    if (!forced && !settings.UseEffects)
        return;
    if (!settings.UseDropShadow && !settings.UseTornEdge && !settings.UseWatermark)
        return;
    bitmap.setTo24Bit();
    // A failure leaves the capture as it stands; there is nothing the user could do about it.
    const Status applied = ApplyEdgeEffects(bitmap, captureEffectParams(settings, effectsKeyColor));
    if (!applied.ok())
        qCWarning(lcEffects, "%ls", qUtf16Printable(applied.error().message));
}
