/*
 * Builds output file names from the FilenameTemplate setting. Date fields come from a 14-digit
 * timestamp of `now`, and the counter comes from AutoSerial, which advances once for each
 * expansion whose template has a "#" run. NextFreeFileName keeps expanding until it reaches a
 * counter name that is not yet taken.
 */
#include "settings/FilenameTemplate.h"

#include "common/Folders.h"

#include <QFileInfo>

#include <cstdint>

// ZeroPad(7, 3) gives "007"; ZeroPad(1234, 3) gives "1234".
QString ZeroPad(int number, int width)
{
    QString text = QString::number(number);
    if (text.size() < width)
        text.prepend(QString(width - text.size(), QLatin1Char('0')));
    return text;
}

// The increment is done in unsigned arithmetic: a serial of 2147483647 is returned and leaves
// AutoSerial at -2147483648.
int NextAutoSerial(TProgramSettings &settings)
{
    const int serial = settings.AutoSerial;
    // Wraps at the top of the range instead of overflowing.
    settings.AutoSerial = static_cast<int>(static_cast<std::uint32_t>(serial) + 1u);
    return serial;
}

QString ExpandFilenameTemplate(TProgramSettings &settings, const QDateTime &now)
{
    QString name = settings.FilenameTemplate;
    const QString stamp = now.toString(QStringLiteral("yyyyMMddHHmmss"));
    // An invalid QDateTime formats to an empty string; this check returns an empty name rather
    // than slicing it.
    if (stamp.size() != 14)
        return {};
    const struct {
        const char *element;
        QString digits;
    } elements[] = {
        {"$Y", stamp.mid(0, 4)}, {"$M", stamp.mid(4, 2)},  {"$D", stamp.mid(6, 2)},
        {"$H", stamp.mid(8, 2)}, {"$N", stamp.mid(10, 2)}, {"$S", stamp.mid(12, 2)},
    };
    // Replacement ignores case, so "$m" is the month as well; the digits put in cannot form a new
    // element.
    for (const auto &element : elements)
        name.replace(QLatin1String(element.element), element.digits, Qt::CaseInsensitive);

    // Only the first run is replaced: with AutoSerial 7, "shot##-#" becomes "shot07-#" and
    // AutoSerial becomes 8. A template without "#" leaves the counter unchanged.
    const qsizetype runStart = name.indexOf(QLatin1Char('#'));
    if (runStart >= 0) {
        qsizetype runEnd = runStart;
        while (runEnd < name.size() && name[runEnd] == QLatin1Char('#'))
            ++runEnd;
        const int width = int(runEnd - runStart);
        name = name.left(runStart) + ZeroPad(NextAutoSerial(settings), width) + name.mid(runEnd, 100);
    }

    // A hand-edited settings file can hold a template with "/", which would place the file in
    // another folder; the name must stay bare, so the separator (and NUL, which no file name may
    // hold) becomes "_".
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QChar(0), QLatin1Char('_'));
    return name;
}

QString ExpandFilenameTemplate(TProgramSettings &settings)
{
    return ExpandFilenameTemplate(settings, QDateTime::currentDateTime());
}

QString NextFreeFileName(TProgramSettings &settings, const QString &folder, const QString &extension,
                         const QDateTime &now)
{
    const QString base = AddTrailingBackslash(folder);
    QString path = base + ExpandFilenameTemplate(settings, now) + extension;
    // Only counter templates loop, since without "#" every pass at the same `now` gives the same
    // name; each pass consumes one counter value.
    while (settings.FilenameTemplate.contains(QLatin1Char('#')) && QFileInfo::exists(path))
        path = base + ExpandFilenameTemplate(settings, now) + extension;
    return path;
}
