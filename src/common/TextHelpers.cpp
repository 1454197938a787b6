/*
 * Substitutes up to three placeholders of the form %N% in a message text.
 */
#include "common/TextHelpers.h"

QString FormatMessageArgs(const QString &text, const QString &a1, const std::optional<QString> &a2,
                          const std::optional<QString> &a3)
{
    QString result = text;
    // Because a1 goes in first, a "%2%" inside a1 is itself replaced by a2 afterwards.
    result.replace(QStringLiteral("%1%"), a1);
    if (a2)
        result.replace(QStringLiteral("%2%"), *a2);
    if (a3)
        result.replace(QStringLiteral("%3%"), *a3);
    return result;
}
