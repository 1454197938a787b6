#pragma once

#include "effects/EdgeEffects.h"
#include "platform/picture/Picture.h"

class TProgramSettings;

// The edge-effect parameters the settings ask for, as a capture applies them: the shadow from
// DropShadowSize/Blur/Dark (darkness held to 1..10) when UseDropShadow is on, the tear from
// TornEdgeSize and TornEdgeBorder + 1 when UseTornEdge is on, the watermark when UseWatermark
// is on and its file exists (opacity held to 1..10), a clock-seeded tear.
EdgeEffectParams captureEffectParams(const TProgramSettings &settings, QRgb keyColor);

// Applies the effects the settings ask for to a capture. Does nothing unless `forced` (the
// editor's command) or UseEffects is on, nor when no effect is ticked; otherwise the picture
// becomes 24-bit and goes through ApplyEdgeEffects. Failures leave the picture as it stands.
void ApplyCaptureEffects(Picture &bitmap, bool forced, const TProgramSettings &settings, QRgb effectsKeyColor);
