#pragma once

#include <QString>

// Starting the program with the desktop session: an XDG autostart entry "Quorbel Capture.desktop"
// that runs the executable with "-Silent". The program writes the per-user entry; an entry for
// all users (put there by an administrator or a package) is recognised, and removed when the
// user turns the start off and may remove it.
struct AutostartFolders {
    // $XDG_CONFIG_HOME/autostart (default ~/.config/autostart); empty when unknown.
    QString user;
    // /etc/xdg/autostart.
    QString allUsers;
};

// The folders of this session.
AutostartFolders DefaultAutostartFolders();

inline constexpr char StartupEntryName[] = "Quorbel Capture.desktop";

enum class StartupKind { User = 1, AllUsers = 2 };

// The entry's path in the user's (User) or the all-users (AllUsers) folder; empty when that
// folder is unknown.
QString StartupShortcutPath(const AutostartFolders &folders, StartupKind kind);

// The option can be offered: the user's folder is known (it is created with the entry when
// missing) or the all-users folder exists.
bool StartupChoiceAvailable(const AutostartFolders &folders);

// The program starts with the session: the user's entry exists and is not marked hidden, or the
// user has none and the all-users entry exists and is not hidden. A hidden user entry masks the
// all-users one, as the autostart rules say.
bool HasStartupShortcut(const AutostartFolders &folders);

// Writes the user's entry for `executable`; true when it exists afterwards.
bool CreateStartupShortcut(const AutostartFolders &folders, const QString &executable);

// Deletes the entry from both folders, ignoring what cannot be deleted. When the all-users entry
// stays (the user may not delete it), a hidden user entry of the same name is written instead,
// so the program no longer starts for this user.
void RemoveStartupShortcut(const AutostartFolders &folders);

// The entry's text: a Desktop Entry with the executable quoted for its Exec key.
QByteArray StartupEntryText(const QString &executable);

// One argument of an Exec key, quoted where the Desktop Entry rules ask for it ("%" doubled,
// reserved characters inside double quotes with '"', '`', '$' and '\' escaped), then escaped as
// a string value ('\' doubled, line breaks and tabs as \n, \r, \t).
QString ExecArgument(const QString &argument);
