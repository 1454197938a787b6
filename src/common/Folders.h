#pragma once

#include <QString>

// The two folders every part of the program works with. Both end with "/".
struct AppFolders {
    // The folder of the running executable.
    QString programFolder;
    // Where "qbc.db", "TBSettings.db" and the e-mail work folder live.
    QString settingsFolder;
};

// Appends "/" unless the text is empty or already ends with one.
QString AddTrailingBackslash(const QString &text);

// The per-user configuration folder: $XDG_CONFIG_HOME when it is an absolute path, else
// ~/.config; without a trailing "/". Empty when neither can be told.
QString GetAppDataFolder();

// The folder of the running executable, with a trailing "/".
QString ProgramFolder();

// Marker file that keeps a portable installation's settings beside the executable.
inline constexpr char PortableMarkerName[] = "Portable.db";

// Settings go to <appDataFolder>/Quorbel/QBC/ (created when missing, as is the per-user folder
// itself), unless the program folder holds "Portable.db", or the per-user folder is unknown or
// cannot be created: then the settings stay in the program folder.
AppFolders ResolveFolders(const QString &programFolder, const QString &appDataFolder);
