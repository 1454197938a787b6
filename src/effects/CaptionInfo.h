#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

class TProgramSettings;

// The computer's network name; empty when it cannot be read.
QString GetComputerNameText();
// The name of the user the program runs as; empty when it cannot be read.
QString GetUserNameText();

// A date and time as the locale writes them in short: its short date, a blank and its long
// time (without a time zone), the time left out at exactly midnight.
QString captionDateTimeText(const QDateTime &when, const QLocale &locale = QLocale::system());

// The information line of a caption bar: the computer name, the user name and the date and
// time, each when its setting is on (and could be read), joined by "  ,  ".
QString captionInfoLine(const TProgramSettings &settings, const QDateTime &when);

// The same from the parts, for tests and the settings preview.
QString joinInfoLine(const QString &computer, const QString &user, const QString &dateTime);
