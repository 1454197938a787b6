#pragma once

#include "common/CapturedPicture.h"
#include "platform/picture/Picture.h"
#include "platform/picture/Result.h"

#include <QRgb>
#include <QSize>
#include <QString>

// What ApplyEdgeEffects does; the settings behind each value are named in ApplyCaptureEffects.
struct EdgeEffectParams {
    int shadowOffset = 0;  // pixels, right and down
    int shadowBlur = 0;    // Gaussian radius; 0 = no blurred shadow
    int shadowDark = 8;    // 1..10 tenths of intensity
    int tornDepth = 0;     // 0 = no tear
    int tornSides = 0;     // 1 bottom, 2 right, 3 both, other none
    QRgb keyColor = DefaultEffectsKeyColor;
    bool randomTear = false; // false: seed 0, the same pattern every time
    QString watermarkFile;   // empty = no watermark
    int watermarkPos = 0;    // preset 0..6; anything else counts as 6
    int watermarkX = 0;
    int watermarkY = 0;
    int watermarkOpacity = 0; // 1..10 tenths; outside = no watermark
};

// The depth of the torn strip on each side, 0 where that side is not torn. Both sides start at
// tornDepth + 8; the bottom is held to height − 10, and the right to width − 10 after that.
// Pictures under 30 pixels either way are not torn.
struct TearDepths {
    int bottom = 0;
    int right = 0;
};
TearDepths tearDepths(QSize size, int tornDepth, int tornSides);

// Tears, shadows and watermarks a picture, in that order, and replaces it by an opaque result
// whose transparent parts are composited onto white. The result grows by the shadow margin
// and, where the watermark reaches beyond the picture, by that too. Pixels of exactly the key
// colour count as outside the capture. On failure (a result too large to allocate) the
// picture is left as it was.
Status ApplyEdgeEffects(Picture &bitmap, const EdgeEffectParams &params);

// The same with the watermark already loaded (params.watermarkFile is then ignored); used by
// callers that hold the watermark picture, and by tests.
Status ApplyEdgeEffects(Picture &bitmap, const EdgeEffectParams &params, const Picture &watermark);
