#pragma once

#include "common/CapturedPicture.h"
#include "platform/desktop/DesktopServices.h"

#include <optional>

class CaptureOverlay;
class MagnifierBoxes;
class TProgramSettings;

// The steps every interactive capture mode runs when the user has chosen what to capture.

// Asks for the caption text when captions are on: a modal dialog over the still-frozen
// overlay, with the magnifier boxes (when the mode has them) out of the way. Returns the answer;
// a cancelled dialog only leaves the caption out.
std::optional<QString> askOverlayCaption(CaptureOverlay &overlay, DesktopServices &desktop,
    TProgramSettings &settings, MagnifierBoxes *boxes = nullptr);

// Dresses the cut-out capture: the edge effects the settings ask for, looking for the shape's
// key colour, then the bar of its caption. Failures leave the picture as far as it got.
void dressCapture(CapturedPicture &result, const TProgramSettings &settings);
