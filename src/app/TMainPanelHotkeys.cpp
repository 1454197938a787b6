// The panel's side of hotkeys the desktop holds: the report, freeing with consent, restoring.

#include "app/DesktopShortcutHolders.h"
#include "app/HotkeyConflicts.h"
#include "app/HotkeyRegistrations.h"
#include "app/Log.h"
#include "app/TMainPanel.h"

#include <algorithm>

namespace {

// Collects the distinct key combinations of the given shortcuts in first-seen order; two held
// shortcuts on the same combination give one entry, and an empty list gives an empty list.
QList<HotkeyBinding> combinationsOf(const QList<HeldShortcut> &shortcuts)
{
    QList<HotkeyBinding> combinations;
    for (const HeldShortcut &shortcut : shortcuts) {
        if (!combinations.contains(shortcut.combination))
            combinations.append(shortcut.combination);
    }
    return combinations;
}

} // namespace

void TMainPanel::ReportHotkeyConflicts()
{
    const QString report = m_hotkeys.report();
    // An empty report means every hotkey registered, so no dialog appears.
    if (report.isEmpty())
        return;
    // Without a desktop shortcut holder nothing counts as held, so the report ends in a plain
    // information message.
    const QList<HeldShortcut> held
        = m_desktopShortcuts ? m_desktopShortcuts->find(m_hotkeys.refused()) : QList<HeldShortcut>();
    QList<HeldShortcut> freeable;
    std::copy_if(held.cbegin(), held.cend(), std::back_inserter(freeable),
        [](const HeldShortcut &shortcut) { return shortcut.canFree; });
    const QString text = hotkeyConflictText(report, held);
    if (freeable.isEmpty()) {
        informationMessage(this, text);
        return;
    }
    if (!askToFreeShortcuts(this, text, freeShortcutsButtonText(freeable)))
        return;

    const Status freed = m_desktopShortcuts->free(freeable);
    // A failure is logged here and still leads to the wait and the new registration below, ending
    // in the not-freed message.
    if (!freed)
        qCWarning(lcApp, "%ls", qUtf16Printable(freed.error().message));
    // Whatever part was freed is taken at once; the desktop lets go a moment after its change.
    waitForDesktopGrabs(m_services.hotkeys, combinationsOf(freeable), false);
    RegisterHotkeys(false);
    // The report is read again after registering, so the message lists only what is still refused.
    informationMessage(
        this, freed ? shortcutsFreedText(freeable, m_hotkeys.report()) : shortcutsNotFreedText());
}

QStringList TMainPanel::FreedDesktopShortcuts() const
{
    QStringList lines;
    if (m_desktopShortcuts) {
        for (const HeldShortcut &shortcut : m_desktopShortcuts->freed())
            lines << heldShortcutText(shortcut);
    }
    return lines;
}

QString TMainPanel::RestoreDesktopShortcuts()
{
    if (!m_desktopShortcuts)
        return shortcutsNotRestoredText();
    const QList<HotkeyBinding> combinations = combinationsOf(m_desktopShortcuts->freed());
    // Ours must go first, or the desktop could not grab its keys again.
    ReleaseHotkeys();
    const Status restored = m_desktopShortcuts->restore();
    // A failed restore skips the wait, but our hotkeys are registered again either way, so the
    // panel is not left without them after ReleaseHotkeys.
    if (restored)
        waitForDesktopGrabs(m_services.hotkeys, combinations, true);
    RegisterHotkeys(false);
    return restored ? shortcutsRestoredText() : shortcutsNotRestoredText();
}
