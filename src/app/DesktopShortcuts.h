#pragma once

#include "settings/HotkeyCodes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// How the desktops write down their own key bindings, read without running anything: which
// desktop runs, key names and accelerators turned into our combinations (modifier bits 1 Alt,
// 2 Ctrl, 4 Shift, 8 Super), and the binding lists of openbox's rc.xml, GSettings values,
// xfconf listings and KDE's kglobalshortcutsrc.

enum class DesktopKind { Unknown, Openbox, Gnome, Cinnamon, Mate, Xfce, Kde };

// The name the desktop is shown by in messages ("Openbox", "GNOME", ...); empty for Unknown.
QString desktopDisplayName(DesktopKind desktop);
// The stable word stored for a desktop ("openbox", "gnome", ...), and back.
QString desktopKey(DesktopKind desktop);
DesktopKind desktopFromKey(const QString &key);

// The desktop in charge of global keys: the session's desktop (XDG_CURRENT_DESKTOP, a
// colon-separated list, else DESKTOP_SESSION) when it is one we know, else the window manager
// named by the _NET_SUPPORTING_WM_CHECK window. A plain window manager under a full desktop
// (xfwm4 under XFCE) leaves the keys to the desktop's settings.
DesktopKind identifyDesktop(
    const QString &windowManagerName, const QString &currentDesktop, const QString &desktopSession);

// The virtual-key code of an X key name as the desktops write it ("Print", "a", "F5", "7"); 0
// when the key is none of those our hotkeys use.
int virtualKeyFromKeyName(QStringView name);

// An openbox key ("A-Print", "C-S-a", "W-F1"); a key chain ("C-a b") counts by its first key,
// the only one openbox grabs. Nothing for keys our hotkeys cannot use.
std::optional<HotkeyBinding> parseOpenboxKey(QStringView key);
// A GTK accelerator ("<Alt>Print", "<Primary><Shift>a"); nothing for unusable keys or text.
std::optional<HotkeyBinding> parseAccelerator(QStringView accelerator);

// One top-level <keybind> of openbox's <keyboard> section, located by byte offsets in the file.
struct OpenboxKeybind {
    QString key;
    // The first <command> or <execute> inside it, or the first action's name.
    QString action;
    // The element's bytes, widened to whole lines when it stands on lines of its own.
    qsizetype begin = 0;
    qsizetype end = 0;
};
QList<OpenboxKeybind> openboxKeybinds(const QByteArray &rcXml);
// Where a binding put back goes when the file changed since it was taken out: the start of the
// line that closes <keyboard>; -1 without one.
qsizetype openboxKeyboardEnd(const QByteArray &rcXml);

// The strings of a GVariant text as gsettings prints it: "['Print', '<Alt>Print']", "@as []",
// or a single string "'Print'" (the MATE keys are plain strings).
QStringList parseGSettingsStrings(const QString &value);
// A string list in GVariant text form.
QString gsettingsStringList(const QStringList &values);

// The lines of `xfconf-query -c <channel> -l -v`: property and value.
struct XfconfProperty {
    QString property;
    QString value;
};
QList<XfconfProperty> parseXfconfListing(const QString &listing);
// The accelerator an xfce4-keyboard-shortcuts property binds ("/commands/custom/<Alt>Print"
// binds "<Alt>Print"); empty for properties that bind nothing (".../override").
QString xfconfShortcutAccelerator(const QString &property);

// The active shortcuts of kglobalshortcutsrc: "key=active,default,friendly name" lines whose
// active keys (several separated by tabs) are Qt key sequences ("Print", "Meta+Shift+S").
struct KdeShortcut {
    QString group;
    QString key;
    QString friendlyName;
    HotkeyBinding combination;
};
QList<KdeShortcut> parseKdeGlobalShortcuts(const QString &text);
