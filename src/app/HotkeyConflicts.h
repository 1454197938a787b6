#pragma once

#include "app/DesktopShortcutHolders.h"

#include <QList>
#include <QString>

class HotkeyService;

// What the user is told when the desktop holds some of our hotkeys, and the wait for the desktop
// to act on a change of its bindings.

// The conflict message (unchanged) followed, when the holders are known, by which desktop holds
// which key and what it runs, and how the keys can be freed.
QString hotkeyConflictText(const QString &report, const QList<HeldShortcut> &held);
// The caption of the button that frees the held keys: "释放此快捷键" for one, "释放这些快捷键"
// for several.
QString freeShortcutsButtonText(const QList<HeldShortcut> &held);
// The message after freeing: success, or the conflict message of what is still refused.
QString shortcutsFreedText(const QList<HeldShortcut> &freed, const QString &reportAfter);
// The message when the desktop's tools could not free the keys.
QString shortcutsNotFreedText();
// The messages of the settings window's restore button.
QString shortcutsRestoredText();
QString shortcutsNotRestoredText();

// The desktops take up or let go of their grabs a moment after their settings change (openbox on
// its reconfigure message, GNOME Shell on a GSettings change). Claims each combination until
// none is refused (`held` false) or every one is (`held` true), for about two seconds at most,
// releasing every trial claim; true when that state was reached.
bool waitForDesktopGrabs(HotkeyService &service, const QList<HotkeyBinding> &combinations, bool held);
