/*
 * Text rules for the settings dialogs: template validity, number parsing, the CR LF stored form of
 * the template list, and when the counter controls show. They also cover message line breaks and
 * resolving a typed output folder against the home folder.
 */
#include "settings_ui/SettingsRules.h"

#include <QDir>
#include <QRegularExpression>

bool ValidFilenameTemplate(const QString &text)
{
    const QString trimmed = text.trimmed();
    return !trimmed.isEmpty() && !trimmed.contains(QLatin1Char('\\')) && !trimmed.contains(QLatin1Char('/'))
        && !trimmed.contains(QLatin1Char('*'));
}

int NumberOr(const QString &text, int fallback)
{
    bool ok = false;
    // Only base 10 is read: " 12 " gives 12, while "0x10", "1.5" or "" give the fallback.
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : fallback;
}

QStringList TemplateListItems(const QString &templateList)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    QStringList items = templateList.split(lineBreak);
    // Splitting "a\r\nb\r\n" yields a, b and an empty tail, which is dropped here; "" gives an
    // empty list. Empty lines inside the text stay as items.
    if (!items.isEmpty() && items.last().isEmpty())
        items.removeLast();
    return items;
}

QString JoinTemplateList(const QStringList &items)
{
    QString text;
    for (const QString &item : items)
        text += item + QStringLiteral("\r\n");
    return text;
}

QString DefaultTemplateList()
{
    return JoinTemplateList({QStringLiteral("$Y-$M-$D_$H$N$S"), QStringLiteral("屏幕截图#####")});
}

bool TemplateUsesCounter(const QString &templateText)
{
    return templateText.contains(QLatin1Char('#'));
}

bool CounterResetVisible(const QString &templateText, const QString &counterText)
{
    // "01" is not "1", so it still shows the reset button.
    return TemplateUsesCounter(templateText) && counterText.trimmed() != QLatin1String("1");
}

QString MessageText(const QString &text)
{
    QString shown = text;
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

QString OutputFolderPath(const QString &typed)
{
    QString path = typed.trimmed();
    if (path.isEmpty())
        return {};
    const QString home = QDir::homePath();
    // "~" alone becomes home, and "~/pics" becomes home plus "/pics". "~user" counts as relative
    // and gives home/~user. cleanPath then drops any trailing slash.
    if (path == QLatin1String("~"))
        path = home;
    else if (path.startsWith(QLatin1String("~/")))
        path = home + path.mid(1);
    else if (!QDir::isAbsolutePath(path))
        path = QDir(home).filePath(path);
    return QDir::cleanPath(path);
}
