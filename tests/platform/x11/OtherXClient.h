#pragma once

// A second X client for hotkey tests: it presses keys with XTest, holds key grabs of its own and
// changes the keyboard mapping, as another program on the desktop would.

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

namespace XSym {
constexpr xcb_keysym_t ShiftL = 0xffe1, ControlL = 0xffe3, AltL = 0xffe9;
constexpr xcb_keysym_t CapsLock = 0xffe5, NumLock = 0xff7f, ScrollLock = 0xff14;
constexpr xcb_keysym_t Print = 0xff61, F1 = 0xffbe;
} // namespace XSym

class OtherXClient {
public:
    // Modifier bits as the settings store them.
    static constexpr int Alt = 1, Ctrl = 2, Shift = 4;

    OtherXClient();
    ~OtherXClient();
    OtherXClient(const OtherXClient &) = delete;
    OtherXClient &operator=(const OtherXClient &) = delete;

    bool ok() const { return m_root != 0; }

    // The first key whose unshifted symbol is `symbol`; 0 when there is none.
    xcb_keycode_t keycode(xcb_keysym_t symbol) const;
    // A key without any symbol, free for the test to map.
    xcb_keycode_t unusedKeycode() const;
    // The mask of the modifier that holds the key with the symbol; 0 when none does.
    std::uint16_t maskOf(xcb_keysym_t symbol);

    // Presses the combination as a user would: modifiers down, key down and up, modifiers up.
    void tap(int modifiers, xcb_keycode_t key);
    // The server's modifier state, lock modifiers included.
    std::uint16_t modifierState();
    // Caps Lock and Num Lock on or off.
    void setLocks(bool caps, bool num);

    // A passive grab on the root window; false when the server refuses it.
    bool grab(xcb_keycode_t keycode, std::uint16_t modifiers);
    void ungrab(xcb_keycode_t keycode, std::uint16_t modifiers);
    // Gives the key a single symbol (0: none).
    void mapKey(xcb_keycode_t keycode, xcb_keysym_t symbol);
    // Adds the key to modifier `index` (0 Shift .. 7 Mod5); false when the server refuses.
    bool addToModifier(int index, xcb_keycode_t keycode);
    // Puts back the modifier mapping found before the first addToModifier().
    void restoreModifiers();

    // Everything sent so far has been handled by the server.
    void sync();

private:
    void readKeymap();
    xcb_keysym_t keysym(xcb_keycode_t keycode, int column) const;
    void fake(std::uint8_t type, xcb_keycode_t keycode);

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    int m_min = 8, m_max = 255, m_perKeycode = 1;
    std::vector<xcb_keysym_t> m_keysyms;
    std::vector<xcb_keycode_t> m_savedModifiers;
    int m_savedPerModifier = 0;
};
