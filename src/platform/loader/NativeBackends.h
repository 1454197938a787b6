#pragma once

#include "platform/desktop/DesktopServices.h"
#include "platform/desktop/HotkeyService.h"
#include "platform/desktop/KeyboardGrab.h"
#include "platform/picture/Result.h"

#include <memory>

// The platform's own implementations as far as this build has them (X11, Wayland, or none). Each says
// why it cannot be had, so that the loader can tell the user what it fell back from.
Result<std::unique_ptr<DesktopBackend>> openNativeDesktop();
// The desktop of a Wayland session: the screen from the compositor, windows and input from
// `windowsAndInput` (the X11 desktop through XWayland, or the in-memory one).
Result<std::unique_ptr<DesktopBackend>> openWaylandDesktop(std::unique_ptr<DesktopBackend> windowsAndInput);
Result<std::unique_ptr<HotkeyService>> openNativeHotkeys();
Result<std::unique_ptr<KeyboardGrab>> openNativeKeyboardGrab();
// An X server answers (false in a build without X11).
bool nativeDisplayAnswers();
// A clipboard manager keeps the clipboard of programs that end.
bool nativeClipboardManagerRuns();
