#pragma once

#include "platform/desktop/KeyboardGrab.h"

#include <memory>

// The keyboard grab over X11: an active grab of the keyboard for one of our windows, made on
// Qt's own connection so that the grabbed keys arrive as Qt's ordinary key events. While it is
// held the server hands no key to anybody else, and passive grabs of other clients (a desktop's
// Print Screen binding) do not fire. Free of xcb so the program can create it without seeing X11.
class X11KeyboardGrab final : public KeyboardGrab {
public:
    // Null unless the application runs on Qt's xcb platform.
    static std::unique_ptr<X11KeyboardGrab> open();
    ~X11KeyboardGrab() override;

    bool grab(quintptr window) override;
    void release() override;
    bool grabbed() const override { return m_grabbed; }
    int baseVirtualKey(quint32 nativeScanCode) const override;

private:
    explicit X11KeyboardGrab(void *connection);

    void *m_connection = nullptr;
    bool m_grabbed = false;
};

// The virtual-key code of an X keysym: Print Screen (also its Alt level, Sys Req), digits,
// letters of either case, F1..F16, Backspace, Space, Delete and the Shift, Ctrl and Alt keys
// (16, 17, 18); 0 for the rest.
int virtualKeyForKeysym(quint32 keysym);
