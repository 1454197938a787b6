#pragma once

#include "settings/HotkeyCodes.h"

#include <QKeySequence>
#include <QList>
#include <QString>

#include <array>
#include <functional>

class HotkeyService;
class TProgramSettings;

// The panel's eight hotkey registrations: claims every slot that has a key, collects the report of
// combinations another program holds, and gives the hint and tray shortcut of each slot.
class HotkeyRegistrations {
public:
    // Shows an information message (the panel uses a message box).
    using InformationSink = std::function<void(const QString &message)>;

    explicit HotkeyRegistrations(HotkeyService &service);
    // Releases every registration.
    ~HotkeyRegistrations();

    HotkeyRegistrations(const HotkeyRegistrations &) = delete;
    HotkeyRegistrations &operator=(const HotkeyRegistrations &) = delete;

    // Releases all slots, then claims, in slot order, every slot whose code is above 0. When
    // `reportConflicts` is set and some were refused, `showInformation` receives the conflict
    // message. Afterwards hints and shortcuts describe the new registrations.
    void RegisterHotkeys(const TProgramSettings &settings, bool reportConflicts,
                         const InformationSink &showInformation = {});
    void ReleaseHotkeys();

    // The slot's registration identifier: above 0 when registered, else 0.
    int identifier(int slot) const;
    bool registered(int slot) const { return identifier(slot) > 0; }
    // One line per refused slot of the last registration, each ending in a line break.
    const QString &report() const { return m_report; }
    // The combinations refused in the last registration, in slot order.
    const QList<HotkeyBinding> &refused() const { return m_refused; }

    // The button's hint: its caption, followed by " <" + key text + ">" when the slot is registered.
    QString buttonHint(int slot, const QString &caption) const;
    // The tray item's shortcut: the slot's combination when it is registered, else none.
    QKeySequence trayShortCut(int slot) const;

    // The message shown for a non-empty report.
    static QString conflictMessage(const QString &report);

private:
    HotkeyService &m_service;
    std::array<int, HotkeySlotCount> m_identifiers{};
    std::array<HotkeyBinding, HotkeySlotCount> m_bindings{};
    QString m_report;
    QList<HotkeyBinding> m_refused;
};
