#pragma once

#include <QString>

class KeyboardGrab;
class TMainPanel;

// Gives the panel its settings window: the "设置" items of the panel and tray menus, F12, the
// editor's settings command and the automatic-save destination's settings step all open
// TSettingsWin through the panel, which applies its changes to the panel, the hotkeys and an open
// editor. `keyboardGrab` (may be null) lets the hotkey editor record Print Screen.
// `desktopKeyBindingHint`, where not empty, is how to bind keys in the desktop instead.
void WireSettingsWindow(TMainPanel &panel, KeyboardGrab *keyboardGrab, const QString &desktopKeyBindingHint = {});
