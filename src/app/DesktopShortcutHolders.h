#pragma once

#include "app/DesktopShortcuts.h"
#include "platform/picture/Result.h"

#include <QList>
#include <QString>

// A key binding of the desktop that holds one of our combinations.
struct HeldShortcut {
    DesktopKind desktop = DesktopKind::Unknown;
    // Where the binding lives: openbox's rc.xml path, "schema key" for GSettings, the xfconf
    // property, "group/key" in kglobalshortcutsrc.
    QString where;
    // The key as the desktop writes it ("A-Print", "<Alt>Print").
    QString keyText;
    // What the desktop does on the key, for the user ("scrot -s").
    QString action;
    HotkeyBinding combination;
    // We know how to free it through the desktop's own tools (not for KDE).
    bool canFree = false;
};

// What the session runs and where its files are.
struct DesktopSession {
    DesktopKind desktop = DesktopKind::Unknown;
    // $XDG_CONFIG_HOME, else ~/.config.
    QString configHome;
    // The openbox configuration used when the user has none.
    QString systemOpenboxConfig = QStringLiteral("/etc/xdg/openbox/rc.xml");
};

// Finds which of the desktop's own bindings hold combinations we could not grab, frees them with
// the user's consent through the desktop's tools (gsettings, xfconf-query, an edited copy of
// openbox's rc.xml followed by `openbox --reconfigure`), and puts them back on request. Every
// freed binding is remembered in a file of our settings folder until it is restored, so the
// change can be undone in a later run. Tools are started with argument lists, never a shell.
class DesktopShortcutHolders {
public:
    // `recordPath`: the file that remembers freed bindings.
    DesktopShortcutHolders(DesktopSession session, QString recordPath);

    // The session of this process: the desktop from its variables and `windowManagerName`.
    static DesktopSession currentSession(const QString &windowManagerName);

    const DesktopSession &session() const { return m_session; }

    // The desktop's bindings on any of `combinations`, in the order the desktop lists them.
    QList<HeldShortcut> find(const QList<HotkeyBinding> &combinations) const;

    // Takes the bindings away from the desktop and remembers them. Stops at the first failure,
    // keeping what was freed before it.
    Status free(const QList<HeldShortcut> &shortcuts);

    // The bindings freed and not yet restored, as remembered.
    QList<HeldShortcut> freed() const;
    // Gives every remembered binding back to the desktop (in the reverse order of freeing, so an
    // untouched file comes back byte for byte) and forgets those restored.
    Status restore();

private:
    QList<HeldShortcut> findOpenbox(const QList<HotkeyBinding> &combinations) const;
    QList<HeldShortcut> findGSettings(const QList<HotkeyBinding> &combinations) const;
    QList<HeldShortcut> findXfconf(const QList<HotkeyBinding> &combinations) const;
    QList<HeldShortcut> findKde(const QList<HotkeyBinding> &combinations) const;
    QString userOpenboxConfig() const;

    DesktopSession m_session;
    QString m_recordPath;
};

// The line a message shows for a held binding: "Openbox: A-Print (scrot -s)".
QString heldShortcutText(const HeldShortcut &shortcut);
