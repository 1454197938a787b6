/*
 * Turns a Qt key event into the virtual-key code and modifier bits stored in the settings, then
 * applies a single key-down to the binding being edited.
 */
#include "settings_ui/HotkeyKeys.h"

int VirtualKeyFromQtKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    // Keypad digits and keypad Delete map to 0, so they neither set nor clear a hotkey. Other
    // digits and letters keep Qt's code, and F1..F16 become 112..127.
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return keypad ? 0 : qtKey;
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return qtKey;
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F16)
        return 112 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Print:
    case Qt::Key_SysReq:
        return VirtualKey::PrintScreen;
    case Qt::Key_Backspace:
        return VirtualKey::Backspace;
    case Qt::Key_Space:
        return VirtualKey::Space;
    case Qt::Key_Delete:
        return keypad ? 0 : VirtualKey::Delete;
    case Qt::Key_Shift:
        return VirtualKey::Shift;
    case Qt::Key_Control:
        return VirtualKey::Control;
    case Qt::Key_Alt:
        return VirtualKey::Alt;
    default:
        return 0;
    }
}

int HotkeyModifiers(Qt::KeyboardModifiers modifiers, int virtualKey)
{
    int bits = 0;
    // A modifier key pressed on its own sets its own bit, even when Qt does not report it in
    // modifiers.
    if (modifiers.testFlag(Qt::ShiftModifier) || virtualKey == VirtualKey::Shift)
        bits |= 4;
    if (modifiers.testFlag(Qt::AltModifier) || virtualKey == VirtualKey::Alt)
        bits |= 1;
    if (modifiers.testFlag(Qt::ControlModifier) || virtualKey == VirtualKey::Control)
        bits |= 2;
    return bits;
}

HotkeyFieldChange HotkeyKeyDown(HotkeyBinding &pair, int virtualKey, int modifiers)
{
    // The modifiers are stored on every call, even when the code is left unchanged.
    pair.ctrl = modifiers;
    if (IsEditableHotkeyCode(virtualKey)) {
        pair.code = virtualKey;
        return HotkeyFieldChange::ShowKey;
    }
    if (virtualKey == VirtualKey::Backspace || virtualKey == VirtualKey::Space
        || virtualKey == VirtualKey::Delete) {
        pair.code = 0;
        return HotkeyFieldChange::Clear;
    }
    return HotkeyFieldChange::None;
}
