#pragma once

#include "settings/HotkeyCodes.h"

#include <Qt>

// Virtual-key codes of the keys the hotkey editor treats specially.
namespace VirtualKey {
inline constexpr int Backspace = 8;
inline constexpr int Shift = 16;
inline constexpr int Control = 17;
inline constexpr int Alt = 18;
inline constexpr int Space = 32;
inline constexpr int PrintScreen = 44;
inline constexpr int Delete = 46;
} // namespace VirtualKey

// The virtual-key code of a toolkit key: Print Screen (and its Alt level, Sys Req), digits and
// letters of the main keyboard, F1..F16, Backspace, Space, Delete and the Shift, Ctrl and Alt
// keys; 0 for other keys and for the keypad's digits (which are other keys).
int VirtualKeyFromQtKey(int qtKey, Qt::KeyboardModifiers modifiers);

// Modifier bits (1 Alt, 2 Ctrl, 4 Shift) held while `virtualKey` went down. A modifier key's own
// press counts, as the keyboard state reads once the key is down.
int HotkeyModifiers(Qt::KeyboardModifiers modifiers, int virtualKey);

// What a key press does to the field.
enum class HotkeyFieldChange {
    None, // only the modifiers were taken
    ShowKey, // the pair has a new key: show it with the caret at the end
    Clear, // the pair has no key: show "(无)" selected
};

// One key press in the hotkey field: the modifiers are always taken; Print Screen, digits,
// letters and F1..F16 become the key; Backspace, Space and Delete clear it.
HotkeyFieldChange HotkeyKeyDown(HotkeyBinding &pair, int virtualKey, int modifiers);
