#pragma once

#include "platform/desktop/InputService.h"
#include "platform/desktop/ScreenSource.h"
#include "platform/desktop/WindowTree.h"

#include <QString>

// The desktop services the program works with, handed down by reference from main().
struct DesktopServices {
    ScreenSource &screen;
    WindowTree &windows;
    InputService &input;
};

// Owns one implementation of the desktop services (the X11 one, or the in-memory one).
class DesktopBackend {
public:
    virtual ~DesktopBackend();
    virtual DesktopServices services() = 0;
    // "x11" or "memory", for logs and tests.
    virtual QString name() const = 0;
};
