/*
 * Manages the XDG autostart entry that starts the program with the session. HasStartupShortcut
 * reads the user entry through entryActive and falls back to the all-users one.
 * CreateStartupShortcut composes the text with StartupEntryText and writes it atomically through
 * writeEntry. RemoveStartupShortcut deletes both entries and masks a surviving all-users entry
 * with a hidden user one. ExecArgument and escapeValue encode values for the entry's keys.
 */
#include "settings_ui/StartupEntry.h"

#include "common/AtomicFile.h"
#include "common/Folders.h"
#include "settings_ui/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// The size limit handed to readWholeFile when an entry is checked.
constexpr qint64 MaxEntrySize = 64 * 1024;

// Escapes a string value of a desktop entry.
QString escapeValue(const QString &value)
{
    QString escaped;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            escaped += QStringLiteral("\\\\");
            break;
        case '\n':
            escaped += QStringLiteral("\\n");
            break;
        case '\r':
            escaped += QStringLiteral("\\r");
            break;
        case '\t':
            escaped += QStringLiteral("\\t");
            break;
        default:
            escaped += c;
        }
    }
    // Only a leading space needs \s: " a" becomes "\sa", and later spaces stay as they are.
    if (escaped.startsWith(QLatin1Char(' ')))
        escaped.replace(0, 1, QStringLiteral("\\s"));
    return escaped;
}

// An entry that exists and does not say Hidden=true in its main group.
bool entryActive(const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    const std::optional<QByteArray> content = readWholeFile(path, MaxEntrySize);
    if (!content)
        return true; // There but unreadable: the session may still run it.
    bool inMainGroup = false;
    // Each line is trimmed. A group header switches inMainGroup, so keys in any group other than
    // [Desktop Entry] are skipped.
    for (QByteArray line : content->split('\n')) {
        line = line.trimmed();
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup)
            continue;
        const int equals = line.indexOf('=');
        // The first Hidden key decides: "Hidden = true" gives false, while "Hidden=false" or any
        // other value gives true. A line starting with '=' has no key and is skipped.
        if (equals > 0 && line.left(equals).trimmed() == "Hidden")
            return line.mid(equals + 1).trimmed() != "true";
    }
    return true;
}

bool writeEntry(const AutostartFolders &folders, const QByteArray &text)
{
    const QString path = StartupShortcutPath(folders, StartupKind::User);
    if (path.isEmpty())
        return false;
    // This creates missing parent folders too. Its result is not checked; the write and the isFile
    // check below decide the answer.
    if (!QFileInfo(folders.user).isDir())
        QDir().mkpath(folders.user);
    if (const Status written = writeFileAtomically(path, text); !written.ok()) {
        // The error's own message goes to the log; the caller only sees false.
        qCWarning(lcSettingsUi, "%ls", qUtf16Printable(written.error().message));
        return false;
    }
    return QFileInfo(path).isFile();
}

} // namespace

AutostartFolders DefaultAutostartFolders()
{
    const QString config = GetAppDataFolder();
    // The user folder is empty when GetAppDataFolder gives nothing, and StartupShortcutPath then
    // returns an empty path for it.
    return {config.isEmpty() ? QString() : config + QStringLiteral("/autostart"),
        QStringLiteral("/etc/xdg/autostart")};
}

QString StartupShortcutPath(const AutostartFolders &folders, StartupKind kind)
{
    const QString &folder = kind == StartupKind::User ? folders.user : folders.allUsers;
    if (folder.isEmpty())
        return {};
    return AddTrailingBackslash(folder) + QLatin1String(StartupEntryName);
}

bool StartupChoiceAvailable(const AutostartFolders &folders)
{
    // The user folder need not exist, since writeEntry creates it; the all-users folder must
    // exist, because it is never created.
    return !folders.user.isEmpty() || (!folders.allUsers.isEmpty() && QFileInfo(folders.allUsers).isDir());
}

bool HasStartupShortcut(const AutostartFolders &folders)
{
    const QString user = StartupShortcutPath(folders, StartupKind::User);
    if (!user.isEmpty() && QFileInfo::exists(user))
        return entryActive(user);
    return entryActive(StartupShortcutPath(folders, StartupKind::AllUsers));
}

bool CreateStartupShortcut(const AutostartFolders &folders, const QString &executable)
{
    return writeEntry(folders, StartupEntryText(executable));
}

void RemoveStartupShortcut(const AutostartFolders &folders)
{
    const QString user = StartupShortcutPath(folders, StartupKind::User);
    const QString allUsers = StartupShortcutPath(folders, StartupKind::AllUsers);
    // Failures to remove are ignored. entryActive then tells whether the all-users entry survived;
    // an empty all-users path gives false there.
    if (!user.isEmpty())
        QFile::remove(user);
    if (!allUsers.isEmpty())
        QFile::remove(allUsers);
    if (entryActive(allUsers)) {
        writeEntry(folders,
            QByteArrayLiteral("[Desktop Entry]\nType=Application\nName=Quorbel Capture\n"
                              "Hidden=true\n"));
    }
}

QString ExecArgument(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString quoted = argument;
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // "50%" becomes "50%%" and needs no quotes. "/opt/my app" has a space and is wrapped in double
    // quotes. An empty argument becomes "".
    const bool needsQuotes = quoted.isEmpty()
        || std::any_of(quoted.cbegin(), quoted.cend(), [](QChar c) { return reserved.contains(c); });
    if (needsQuotes) {
        QString inner;
        for (const QChar c : quoted) {
            // Inside the quotes, these four characters get a backslash: /a/run$ becomes
            // "/a/run\$", and escapeValue then doubles that backslash.
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')
                || c == QLatin1Char('\\'))
                inner += QLatin1Char('\\');
            inner += c;
        }
        quoted = QLatin1Char('"') + inner + QLatin1Char('"');
    }
    return escapeValue(quoted);
}

QByteArray StartupEntryText(const QString &executable)
{
    // The executable's folder becomes the Path key, the working folder of the started program.
    const QString folder = QFileInfo(executable).absolutePath();
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Name=Quorbel Capture\n"
                                  "Comment=Quorbel Capture\n"
                                  "Icon=quorbel-capture\n");
    text += QStringLiteral("Exec=") + ExecArgument(executable) + QStringLiteral(" -Silent\n");
    text += QStringLiteral("Path=") + escapeValue(folder) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    return text.toUtf8();
}
