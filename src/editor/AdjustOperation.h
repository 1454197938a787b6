#pragma once

#include "platform/imaging/Progress.h"
#include "platform/picture/Picture.h"

#include <QRegion>

#include <array>

// The operations of the four colour adjustment dialogs, as the dialogs' slider values give them.
enum class AdjustKind { BrightnessContrastGamma, HueSaturationLightness, RgbLevels, SharpenBlur };

// Slider values in slider units: brightness, contrast and gamma × 100; hue, saturation and
// lightness; red, green and blue; the sharpen / blur value (then the other two are 0).
using AdjustValues = std::array<int, 3>;

AdjustValues neutralValues(AdjustKind kind);
bool isNeutral(AdjustKind kind, const AdjustValues &values);

// Applies the operation to the pixels of `area`:
// - brightness added to R, G and B, then contrast, then gamma = slider / 100, in that order;
// - hue, saturation and lightness variation;
// - red, green and blue added to their channels;
// - sharpen / blur v: sharpening of intensity v over 4 neighbours when v > 0, else a blur of
//   radius −v.
// Progress runs 0..100 once over all the steps.
void applyAdjustment(AdjustKind kind, const AdjustValues &values, Picture &picture, const QRegion &area,
    const Imaging::Progress &progress = {});
