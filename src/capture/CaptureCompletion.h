#pragma once

#include "platform/desktop/DesktopServices.h"
#include "platform/picture/Picture.h"

class CaptureOverlay;
class MagnifierBoxes;
class TProgramSettings;
struct PanelState;

// The steps every interactive capture mode runs when the user has chosen what to capture.

// Asks for the caption text when captions are on: a modal dialog over the still-frozen
// overlay, with the magnifier boxes (when the mode has them) out of the way. The answer is
// kept in panel.pendingCaption; a cancelled dialog only leaves the caption out.
void askOverlayCaption(CaptureOverlay &overlay, DesktopServices &desktop, TProgramSettings &settings,
    PanelState &panel, MagnifierBoxes *boxes = nullptr);

// Dresses the cut-out capture: the edge effects the settings ask for, then the caption bar.
// The effects look for panel.effectsKeyColor, which the caller sets first. Failures leave the
// picture as far as it got.
void dressCapture(Picture &result, const TProgramSettings &settings, PanelState &panel);
