#pragma once

#include "app/CaptureModes.h"
#include "platform/desktop/DesktopServices.h"

#include <QRect>

#include <functional>
#include <utility>
#include <vector>

class SoundService;
class TMainWin;
class TProgramSettings;

// The interactive capture modes the program offers: one row per command slot, each creating its
// overlay as the common CaptureOverlay, which hands on its capture itself. Adding a mode is one
// row. `panelMonitor` tells the monitor (screen coordinates) of the capture panel, where the
// magnifier boxes and the colour picker's box sit; `sound` plays the colour picker's pick;
// `newEditor` makes the hidden editor the scrolling capture hands its picture over in.
std::vector<std::pair<int, CaptureModeHooks>> captureModeTable(DesktopServices &desktop, TProgramSettings &settings,
    SoundService &sound, std::function<QRect()> panelMonitor, std::function<std::unique_ptr<TMainWin>()> newEditor);
