/*
 * Works out where the program keeps its settings. The per-user configuration folder comes from an
 * absolute XDG_CONFIG_HOME or else from ~/.config. ResolveFolders then chooses between the program
 * folder and a Quorbel/QBC subfolder of that per-user folder, creating folders on the way. Each
 * non-empty folder it returns ends with a slash, so callers can append file names directly.
 */
#include "common/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

QString AddTrailingBackslash(const QString &text)
{
    // Empty text stays empty, so an unknown folder never turns into the root "/".
    if (text.isEmpty() || text.endsWith(QLatin1Char('/')))
        return text;
    return text + QLatin1Char('/');
}

QString GetAppDataFolder()
{
    // Relative values of XDG_CONFIG_HOME are invalid and must be ignored.
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    QString folder;
    if (!configHome.isEmpty() && QDir::isAbsolutePath(configHome)) {
        folder = configHome;
    } else {
        const QString home = QDir::homePath();
        // An unknown or relative home gives an empty result, which ResolveFolders reads as no
        // per-user folder.
        if (home.isEmpty() || !QDir::isAbsolutePath(home))
            return {};
        folder = AddTrailingBackslash(home) + QStringLiteral(".config");
    }
    // Trailing slashes are stripped, but a lone "/" is kept: "/tmp/cfg//" becomes "/tmp/cfg",
    // while "/" stays "/".
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

QString ProgramFolder()
{
    return AddTrailingBackslash(QCoreApplication::applicationDirPath());
}

AppFolders ResolveFolders(const QString &programFolder, const QString &appDataFolder)
{
    AppFolders folders;
    folders.programFolder = AddTrailingBackslash(programFolder);
    folders.settingsFolder = folders.programFolder;

    // The portable marker is checked before any folder is created, so a portable installation
    // never creates the per-user folder.
    if (QFileInfo::exists(folders.programFolder + QLatin1String(PortableMarkerName)))
        return folders;
    if (appDataFolder.isEmpty())
        return folders;
    // A fresh account may have no configuration folder yet; it is created private to the user,
    // as the XDG base directory rules ask.
    if (!QFileInfo(appDataFolder).isDir() && QDir().mkpath(appDataFolder))
        QFile::setPermissions(appDataFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Checked again because mkpath may have failed, or the path may name a file rather than a
    // folder.
    if (!QFileInfo(appDataFolder).isDir())
        return folders;

    const QString candidate = AddTrailingBackslash(appDataFolder) + QStringLiteral("Quorbel/QBC/");
    if (!QFileInfo(candidate).isDir())
        QDir().mkpath(candidate);
    if (!QFileInfo(candidate).isDir())
        return folders;
    // Settings move only once the subfolder exists; every earlier failure leaves them in the
    // program folder.
    folders.settingsFolder = candidate;
    return folders;
}
