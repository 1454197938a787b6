#include "capture/CaptureCompletion.h"

#include "app/settings/TProgramSettings.h"
#include "capture/CaptureOverlay.h"
#include "capture/MagnifierBoxes.h"
#include "common/PanelState.h"
#include "effects/CaptionSteps.h"
#include "effects/CaptureEffects.h"

void askOverlayCaption(CaptureOverlay &overlay, TProgramSettings &settings, PanelState &panel,
                       MagnifierBoxes *boxes)
{
    if (!settings.UseCaption)
        return;
    if (boxes)
        boxes->hideBoth();
    AskCaptionText(panel, settings, false, false, &overlay);
}

void dressCapture(Picture &result, const TProgramSettings &settings, PanelState &panel)
{
    try {
        ApplyCaptureEffects(result, false, settings, panel.effectsKeyColor);
        ApplyCaptionBar(result, false, settings, panel);
    } catch (...) {
        // The capture is delivered as far as it was dressed.
    }
}
