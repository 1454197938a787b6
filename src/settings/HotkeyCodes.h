#pragma once

#include <QKeySequence>
#include <QString>

class TProgramSettings;

// The eight hotkey slots and their encoding in the settings: slot n (1..8) runs capture command n
// and is stored as HotkeyCtrl<n> (modifier bits 1 Alt, 2 Ctrl, 4 Shift) and HotkeyCode<n> (the
// virtual-key code of the main key, 0 = no hotkey).

inline constexpr int HotkeySlotCount = 8;

struct HotkeyBinding {
    int ctrl = 0;
    int code = 0;
    bool operator==(const HotkeyBinding &) const = default;
};

// The slot's values in the settings (slot 1..8).
HotkeyBinding HotkeySlotBinding(const TProgramSettings &settings, int slot);
void SetHotkeySlotBinding(TProgramSettings &settings, int slot, HotkeyBinding binding);

// The command's caption as the conflict report names it.
QString HotkeySlotCaption(int slot);
// The name the slot's registration is claimed under: "QuorbelCaptureHotKey" + slot.
QString HotkeyRegistrationName(int slot);

// Key codes with a key text and a menu shortcut: 44 (Print Screen), 48..57 (digits), 65..90
// (letters), 112..123 (F1..F12).
bool IsAcceptedHotkeyCode(int code);
// Codes the hotkey editor produces: the accepted ones and 124..127 (F13..F16).
bool IsEditableHotkeyCode(int code);

// The code itself when it is 0 or one the hotkey editor produces, otherwise 80 (the P key).
int NormalizeHotkeyCode(int code);
// Start-up rule: HotkeyCode1..HotkeyCode5 pass through NormalizeHotkeyCode; slots 6..8 are kept.
void NormalizeStartupHotkeys(TProgramSettings &settings);

// "Shift+", "Ctrl+", "Alt+" (in this order, for the modifiers present) and the key's name; "(无)"
// for no key or a key without a text (F13..F16 and codes outside the accepted set).
QString HotkeyText(int ctrl, int code);
// The combination as a menu shortcut; empty for keys outside the accepted set.
QKeySequence HotkeyShortCut(int ctrl, int code);

// The slot a pressed combination belongs to: the first slot whose code is above 0 and whose
// code and modifiers equal the pressed ones; 0 when none.
int MatchHotkeySlot(const TProgramSettings &settings, int modifiers, int code);
