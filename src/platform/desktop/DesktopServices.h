#pragma once

#include "platform/desktop/InputService.h"
#include "platform/desktop/ScreenSource.h"
#include "platform/desktop/ScrollViews.h"
#include "platform/desktop/WebPages.h"
#include "platform/desktop/WindowTree.h"

#include <QString>

// The desktop services the program works with, handed down by reference from main().
struct DesktopServices {
    ScreenSource &screen;
    WindowTree &windows;
    InputService &input;
    ScrollViewFinder &scrollViews;
    // `windows` lists the windows of other programs. A Wayland compositor shows a program only its
    // own windows (and, through XWayland, those of other X11 programs); sway's IPC is the exception.
    bool seesOtherWindows = true;
    // Web pages other programs show; none where the desktop cannot reach them.
    WebPages *webPages = nullptr;
};

// Owns one implementation of the desktop services (the X11 one, or the in-memory one).
class DesktopBackend {
public:
    virtual ~DesktopBackend();
    virtual DesktopServices services() = 0;
    // "x11" or "memory", for logs and tests.
    virtual QString name() const = 0;
};
