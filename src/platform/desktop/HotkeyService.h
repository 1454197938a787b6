#pragma once

#include <QObject>
#include <QString>

// System-wide hotkeys: key combinations that reach the program whichever application has the
// keyboard. Combinations are given in the encoding the settings store: `modifiers` is a sum of
// HotkeyAlt, HotkeyCtrl and HotkeyShift, `virtualKey` a virtual-key code (44 Print Screen,
// 48..57 digits, 65..90 letters, 112..127 F1..F16).
class HotkeyService : public QObject {
    Q_OBJECT
public:
    static constexpr int HotkeyAlt = 1;
    static constexpr int HotkeyCtrl = 2;
    static constexpr int HotkeyShift = 4;
    static constexpr int HotkeyWin = 8;

    using QObject::QObject;
    ~HotkeyService() override;

    // Claims a combination for the registration called `name` (one name per command). Returns
    // the registration's identifier, above 0, or 0 when the combination is refused: another
    // program holds it, or another of our registrations already has it. A key the keyboard does
    // not have at the moment (or a code outside the set above) is still registered; it starts
    // working when the keyboard mapping gains the key.
    virtual int claim(const QString &name, int virtualKey, int modifiers) = 0;
    // Gives a registration up. Identifiers of 0 or below, or unknown ones, are ignored.
    virtual void release(int identifier) = 0;
    // The name the running window manager gives itself (_NET_WM_NAME of its check window), which
    // tells whose key bindings may hold a refused combination; empty when none is known.
    virtual QString windowManagerName() const;

signals:
    // A registered combination was pressed; it carries the combination as it was claimed.
    void pressed(int modifiers, int virtualKey);
};
