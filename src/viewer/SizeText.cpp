#include "viewer/SizeText.h"

#include <QLocale>

QString SizeText(std::int64_t bytes)
{
    if (bytes <= 0)
        return QStringLiteral("N/A");
    QLocale locale;
    // The C locale leaves grouping out by default; the sizes are always grouped.
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    if (bytes >= 10240)
        return locale.toString(qlonglong((bytes + 1023) / 1024)) + QStringLiteral("KB");
    return locale.toString(qlonglong(bytes)) + QStringLiteral(" 字节");
}
