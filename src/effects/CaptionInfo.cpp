/*
 * Builds the caption's information line. Each part is fetched only when its setting is on: the
 * host name, the user name from the password database (with USER as a fallback), and the date and
 * time in the system locale. joinInfoLine then joins whichever parts are not empty.
 */
#include "effects/CaptionInfo.h"

#include "settings/TProgramSettings.h"

#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

#include <vector>

QString GetComputerNameText()
{
    return QSysInfo::machineHostName();
}

QString GetUserNameText()
{
    // sysconf reports −1 when it has no limit, and 16384 bytes are used then.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(static_cast<std::size_t>(size));
    passwd entry{};
    passwd *found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    // If the lookup fails, the USER environment variable is used; it may be empty.
    return qEnvironmentVariable("USER");
}

namespace {

// The locale's long time format without its time-zone part ("t"), which a caption has no use
// for; quoted text is left alone.
QString longTimeFormat(const QLocale &locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString result;
    bool quoted = false;
    for (QChar c : format) {
        // An apostrophe toggles quoting. The quote marks themselves are kept, so the format still
        // reads correctly.
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        result += c;
    }
    // simplified collapses the blanks left where the time-zone part was removed.
    return result.simplified();
}

} // namespace

QString captionDateTimeText(const QDateTime &when, const QLocale &locale)
{
    QString text = locale.toString(when.date(), QLocale::ShortFormat);
    // At exactly midnight only the date is written.
    if (when.time() != QTime(0, 0))
        text += QLatin1Char(' ') + locale.toString(when.time(), longTimeFormat(locale));
    return text;
}

QString joinInfoLine(const QString &computer, const QString &user, const QString &dateTime)
{
    QString line;
    for (const QString &part : {computer, user, dateTime}) {
        // A part that is off, or could not be read, adds nothing (not even its separator).
        if (part.isEmpty())
            continue;
        // Example: "pc", an empty user and "1.2.24" join as "pc  ,  1.2.24".
        line = line.isEmpty() ? part : line + QStringLiteral("  ,  ") + part;
    }
    return line;
}

QString captionInfoLine(const TProgramSettings &settings, const QDateTime &when)
{
    return joinInfoLine(settings.CaptionComputerName ? GetComputerNameText() : QString(),
                        settings.CaptionUsername ? GetUserNameText() : QString(),
                        settings.CaptionDateTime ? captionDateTimeText(when) : QString());
}
