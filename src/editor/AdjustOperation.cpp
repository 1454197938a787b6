/*
 * Turns adjustment slider values into calls to the imaging routines, and defines the neutral
 * values for which an adjustment leaves the picture as it is. Brightness, contrast and gamma run
 * as three passes whose progress is rescaled to share one 0..100 range.
 */
#include "editor/AdjustOperation.h"

#include "platform/imaging/ColourAdjust.h"
#include "platform/imaging/SharpenBlur.h"

namespace {

// The progress of one step of several, as a part of the whole 0..100.
Imaging::Progress stepProgress(const Imaging::Progress &progress, int step, int steps)
{
    // With no callback, each pass also gets no callback.
    if (!progress)
        return {};
    // Maps percent p of step s to (100·s + p)/steps; step 1 of 3 at 50 % reports 50.
    return [progress, step, steps](int percent) { progress((100 * step + percent) / steps); };
}

} // namespace

AdjustValues neutralValues(AdjustKind kind)
{
    // A gamma slider of 100 means 1.0, the neutral gamma; every other slider is neutral at 0.
    return kind == AdjustKind::BrightnessContrastGamma ? AdjustValues {0, 0, 100} : AdjustValues {0, 0, 0};
}

bool isNeutral(AdjustKind kind, const AdjustValues &values)
{
    return values == neutralValues(kind);
}

void applyAdjustment(AdjustKind kind, const AdjustValues &values, Picture &picture, const QRegion &area,
    const Imaging::Progress &progress)
{
    switch (kind) {
    case AdjustKind::BrightnessContrastGamma: {
        const int brightness = values[0];
        // A gamma slider of 150 gives 1.5, applied equally to all three channels.
        const double gamma = values[2] / 100.0;
        Imaging::addOffsets(picture, area, brightness, brightness, brightness, stepProgress(progress, 0, 3));
        Imaging::adjustContrast(picture, area, values[1], stepProgress(progress, 1, 3));
        Imaging::adjustGamma(picture, area, gamma, gamma, gamma, stepProgress(progress, 2, 3));
        break;
    }
    case AdjustKind::HueSaturationLightness:
        Imaging::adjustHsl(picture, area, values[0], values[1], values[2], progress);
        break;
    case AdjustKind::RgbLevels:
        Imaging::addOffsets(picture, area, values[0], values[1], values[2], progress);
        break;
    case AdjustKind::SharpenBlur:
        // A value of zero takes the blur branch with radius 0.
        if (values[0] > 0)
            Imaging::sharpen(picture, area, values[0], 4, progress);
        else
            Imaging::blur(picture, area, -values[0], progress);
        break;
    }
    // A final 100 is reported to the callback after every kind of operation.
    if (progress)
        progress(100);
}
