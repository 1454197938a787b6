#pragma once

#include "platform/desktop/DesktopServices.h"
#include "platform/desktop/HotkeyService.h"
#include "platform/desktop/KeyboardGrab.h"
#include "platform/desktop/SoundService.h"

#include <QLoggingCategory>

#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcPlatform)

// The one place where the program chooses the implementations of the desktop interfaces: in a
// Wayland session (WAYLAND_DISPLAY or XDG_SESSION_TYPE=wayland) the compositor's screen, else
// the X11 ones when an X server answers, else the in-memory ones. The environment variable
// QUORBEL_DESKTOP=wayland|x11|memory forces one (memory for tests); a desktop that cannot be had
// falls back to the next. A build without X11 or Wayland leaves those out. Called after the QGuiApplication exists, so the
// X11 services share Qt's connection where Qt runs on X11.

// Called before the application object exists: in a Wayland session with XWayland, asks Qt for
// its X11 platform unless QT_QPA_PLATFORM already names one.
void chooseToolkitPlatform();

// Desktop services: screens and grabbing, the window tree, input.
std::unique_ptr<DesktopBackend> openDesktopBackend();
// System-wide hotkeys; the in-memory service registers everything and never fires.
std::unique_ptr<HotkeyService> openHotkeyService();
// The keyboard grab of the hotkey editor; it needs Qt's own X11 connection.
std::unique_ptr<KeyboardGrab> openKeyboardGrab();
// Sounds go through ALSA whatever desktop runs; without a device they are simply not heard.
std::unique_ptr<SoundService> openSoundService();

// A desktop can be had before the application object exists: an X server answers, or the
// in-memory desktop was asked for.
bool desktopAvailable();
// A clipboard manager runs, which takes over the clipboard of a program that ends; never with the
// in-memory desktop.
bool clipboardManagerRunning();
