/*
 * Reads and writes the eight hotkey slots through a table of member pointers, so slot n uses entry
 * n-1 rather than naming its two members in each function. The get, set and match functions all go
 * through that table and ignore slot numbers outside 1..8. The code-range checks decide which
 * codes survive start-up, which get a key text and which become menu shortcuts.
 */
#include "settings/HotkeyCodes.h"

#include "settings/TProgramSettings.h"

#include <array>

namespace {

constexpr int VkPrintScreen = 44;
constexpr int VkF1 = 112;
constexpr int NoKeyReplacement = 80; // P

// One slot's pair of settings members; SlotFieldTable lists them in slot order, so entry 0 is slot
// 1.
struct SlotFields {
    int TProgramSettings::*ctrl;
    int TProgramSettings::*code;
};

constexpr std::array<SlotFields, HotkeySlotCount> SlotFieldTable{{
    {&TProgramSettings::HotkeyCtrl1, &TProgramSettings::HotkeyCode1},
    {&TProgramSettings::HotkeyCtrl2, &TProgramSettings::HotkeyCode2},
    {&TProgramSettings::HotkeyCtrl3, &TProgramSettings::HotkeyCode3},
    {&TProgramSettings::HotkeyCtrl4, &TProgramSettings::HotkeyCode4},
    {&TProgramSettings::HotkeyCtrl5, &TProgramSettings::HotkeyCode5},
    {&TProgramSettings::HotkeyCtrl6, &TProgramSettings::HotkeyCode6},
    {&TProgramSettings::HotkeyCtrl7, &TProgramSettings::HotkeyCode7},
    {&TProgramSettings::HotkeyCtrl8, &TProgramSettings::HotkeyCode8},
}};

bool validSlot(int slot)
{
    return slot >= 1 && slot <= HotkeySlotCount;
}

// A stored value combines these bits, so 6 is Ctrl plus Shift and 3 is Alt plus Ctrl.
constexpr int ModAlt = 1;
constexpr int ModCtrl = 2;
constexpr int ModShift = 4;

} // namespace

HotkeyBinding HotkeySlotBinding(const TProgramSettings &settings, int slot)
{
    // An out-of-range slot reads as the empty binding (0, 0), which HotkeyText shows as no key.
    if (!validSlot(slot))
        return {};
    const SlotFields &fields = SlotFieldTable[slot - 1];
    return {settings.*fields.ctrl, settings.*fields.code};
}

void SetHotkeySlotBinding(TProgramSettings &settings, int slot, HotkeyBinding binding)
{
    if (!validSlot(slot))
        return;
    const SlotFields &fields = SlotFieldTable[slot - 1];
    settings.*fields.ctrl = binding.ctrl;
    settings.*fields.code = binding.code;
}

QString HotkeySlotCaption(int slot)
{
    static const std::array<QString, HotkeySlotCount> captions{
        QStringLiteral("捕捉活动窗口"), QStringLiteral("捕捉窗口 / 对象"), QStringLiteral("捕捉矩形区域"),
        QStringLiteral("捕捉手绘区域"), QStringLiteral("捕捉全屏幕"),      QStringLiteral("捕捉滚动窗口"),
        QStringLiteral("屏幕放大镜"),   QStringLiteral("屏幕取色器"),
    };
    return validSlot(slot) ? captions[slot - 1] : QString();
}

QString HotkeyRegistrationName(int slot)
{
    return QStringLiteral("QuorbelCaptureHotKey") + QString::number(slot);
}

bool IsAcceptedHotkeyCode(int code)
{
    return code == VkPrintScreen || (code >= 48 && code <= 57) || (code >= 65 && code <= 90)
        || (code >= VkF1 && code <= 123);
}

bool IsEditableHotkeyCode(int code)
{
    return IsAcceptedHotkeyCode(code) || (code >= 124 && code <= 127);
}

// Examples: 0 stays 0, 126 stays 126, and 13 or any negative code becomes 80.
int NormalizeHotkeyCode(int code)
{
    // F13..F16 are kept as well: the hotkey editor offers them, so a slot set to one of them
    // must still hold it after the next start.
    return code == 0 || IsEditableHotkeyCode(code) ? code : NoKeyReplacement;
}

void NormalizeStartupHotkeys(TProgramSettings &settings)
{
    // A stored HotkeyCode3 of 200 becomes 80 here, while the same value in HotkeyCode7 stays 200
    // and HotkeyText then shows it as no key.
    for (int slot = 1; slot <= 5; ++slot) {
        HotkeyBinding binding = HotkeySlotBinding(settings, slot);
        binding.code = NormalizeHotkeyCode(binding.code);
        SetHotkeySlotBinding(settings, slot, binding);
    }
}

QString HotkeyText(int ctrl, int code)
{
    const QString none = QStringLiteral("(无)");
    if (!IsAcceptedHotkeyCode(code))
        return none;
    QString key;
    // F-keys count from 112, so 113 gives "F2"; digits and letters use the code as a character, so
    // 65 gives "A"; an empty native name for Print falls to the no-key text below.
    if (code == VkPrintScreen)
        key = QKeySequence(Qt::Key_Print).toString(QKeySequence::NativeText);
    else if (code >= VkF1)
        key = QStringLiteral("F") + QString::number(code - VkF1 + 1);
    else
        key = QChar(code);
    if (key.isEmpty())
        return none;
    // Example: ctrl 6 with code 44 gives "Shift+Ctrl+" followed by the Print key's name.
    QString text;
    if (ctrl & ModShift)
        text += QStringLiteral("Shift+");
    if (ctrl & ModCtrl)
        text += QStringLiteral("Ctrl+");
    if (ctrl & ModAlt)
        text += QStringLiteral("Alt+");
    return text + key;
}

QKeySequence HotkeyShortCut(int ctrl, int code)
{
    if (!IsAcceptedHotkeyCode(code))
        return {};
    // Same mapping as HotkeyText but to Qt keys: 112..123 become Key_F1..Key_F12 by offset, so 123
    // gives Key_F12.
    Qt::Key key;
    if (code == VkPrintScreen)
        key = Qt::Key_Print;
    else if (code >= VkF1)
        key = Qt::Key(Qt::Key_F1 + (code - VkF1));
    else
        key = Qt::Key(code); // Qt's codes for digits and capital letters are their character codes.
    // Bits other than 1, 2 and 4 are ignored; ctrl 1 with code 113 gives Alt+F2.
    Qt::KeyboardModifiers modifiers;
    if (ctrl & ModAlt)
        modifiers |= Qt::AltModifier;
    if (ctrl & ModCtrl)
        modifiers |= Qt::ControlModifier;
    if (ctrl & ModShift)
        modifiers |= Qt::ShiftModifier;
    return QKeySequence(QKeyCombination(modifiers, key));
}

int MatchHotkeySlot(const TProgramSettings &settings, int modifiers, int code)
{
    // When two slots hold the same combination, the lower slot always wins and the higher one can
    // never be matched.
    for (int slot = 1; slot <= HotkeySlotCount; ++slot) {
        const HotkeyBinding binding = HotkeySlotBinding(settings, slot);
        if (binding.code > 0 && binding.code == code && binding.ctrl == modifiers)
            return slot;
    }
    return 0;
}
