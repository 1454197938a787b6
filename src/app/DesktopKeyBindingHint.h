#pragma once

#include <QString>

// What the settings window tells the user where hotkeys reach the program only while one of
// its windows is active (a Wayland session, whose compositor passes keys to the focused window
// alone): how to bind the command line in the desktop's own keyboard settings. `executable` is
// the program's path, written into the example commands as a shell reads it.
QString DesktopKeyBindingHint(const QString &executable);
